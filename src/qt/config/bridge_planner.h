#pragma once
// The bridge planner "Calcul ponts Y": Def_ponts opens it in the place of "Calibration" and
// "Détecteurs" and closes it again (applying the selected solution); "Calculer" lists every
// (NbpasY, PontY) pair whose bridge length lies within Mini and Maxi; "Appliquer" writes the
// selected pair into NbpasY and PontY.

#include <QObject>

namespace grivo {

class BridgePlannerPanel;
class BridgeSettingPanel;
class Dialogs;
class YSettingsPanel;

// Where the planner is shown: in place of "Calibration" and "Détecteurs" (the page decides).
class PlannerPlace {
public:
    virtual ~PlannerPlace() = default;
    virtual void ouverture_calcul_ponts() = 0;
    // Closes the planner without applying anything; the caption of Def_ponts back to "Définir".
    virtual void fermeture_calcul_ponts() = 0;
};

class BridgePlanner : public QObject {
    Q_OBJECT
public:
    BridgePlanner(BridgeSettingPanel& Frame8, BridgePlannerPanel& Calc_ponts,
                  YSettingsPanel& Frame4, PlannerPlace& place, Dialogs& dialogs,
                  QObject* parent = nullptr);

    void Def_ponts_Click();        // "Définir": open; "OK": close, then apply
    void Calculer_ponts_Y_Click(); // both lists filled again, or emptied with a refusal shown
    void Appliquer_ponts_Click();  // the selected row's counts into NbpasY and PontY

private:
    BridgeSettingPanel& frame8_;
    BridgePlannerPanel& planner_;
    YSettingsPanel& frame4_;
    PlannerPlace& place_;
    Dialogs& dialogs_;
};

} // namespace grivo
