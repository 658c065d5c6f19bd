#pragma once
// The bridge planner "Calcul ponts Y": Def_ponts opens it in the place of "Calibration" and
// "Détecteurs" and closes it again (applying the selected solution); "Calculer" lists every
// (NbpasY, PontY) pair whose bridge length lies within Mini and Maxi; "Appliquer" writes the
// selected pair into NbpasY and PontY.

#include <QObject>

namespace grivo {

class Form1;

class BridgePlanner : public QObject {
    Q_OBJECT
public:
    explicit BridgePlanner(Form1& f);

    void Def_ponts_Click();        // "Définir": open; "OK": close, then apply
    void Calculer_ponts_Y_Click(); // both lists filled again, or emptied with a refusal shown
    void Appliquer_ponts_Click();  // the selected row's counts into NbpasY and PontY

private:
    Form1& f_;
};

} // namespace grivo
