#pragma once
// The track calculator "Calcul Nb pas X": "Valider" unlocks it, "Calculer" writes the X
// position of every track into Position(i) and locks it again. Also keeps the millimetre
// displays of the hidden axis panel (Label1 beside Text2 and Text4) current.

#include <QObject>

namespace grivo {

class Dialogs;
class ScalePanel;
class SerialAxesPanel;
class TrackCalculatorPanel;
class XSettingsPanel;
struct SharedValues;

class TrackCalculator : public QObject {
    Q_OBJECT
public:
    TrackCalculator(TrackCalculatorPanel& Calcul_X, ScalePanel& Frame2, XSettingsPanel& Frame7,
                    SerialAxesPanel& Frame1, const SharedValues& v, Dialogs& dialogs,
                    QObject* parent = nullptr);

    void Valcalc_Click();        // selected: the five controls of the calculator enabled
    void Calculer_pas_X_Click(); // positions written (or the refusal shown), then locked
    void Text2_Change();         // Label1(0): Text2 steps in mm
    void Text4_Change();         // Label1(1): Text4 punch steps in mm

private:
    void verrouillage(bool locked); // the five controls disabled (true) or enabled together
    TrackCalculatorPanel& calc_;
    ScalePanel& scale_;
    XSettingsPanel& x_;
    SerialAxesPanel& hidden_;
    const SharedValues& v_;
    Dialogs& dialogs_;
};

} // namespace grivo
