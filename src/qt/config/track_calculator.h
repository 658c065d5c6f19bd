#pragma once
// The track calculator "Calcul Nb pas X": "Valider" unlocks it, "Calculer" writes the X
// position of every track into Position(i) and locks it again. Also keeps the millimetre
// displays of the hidden axis panel (Label1 beside Text2 and Text4) current.

#include <QObject>

namespace grivo {

class Form1;

class TrackCalculator : public QObject {
    Q_OBJECT
public:
    explicit TrackCalculator(Form1& f);

    void Valcalc_Click();        // selected: the five controls of the calculator enabled
    void Calculer_pas_X_Click(); // positions written (or the refusal shown), then locked
    void Text2_Change();         // Label1(0): Text2 steps in mm
    void Text4_Change();         // Label1(1): Text4 punch steps in mm

private:
    void verrouillage(bool locked); // the five controls disabled (true) or enabled together
    Form1& f_;
};

} // namespace grivo
