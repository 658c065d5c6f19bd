#pragma once
// The three pages of the main window ("Perforation", "Moteurs et poinçon", "Définition des
// notes"): where each frame stands, which frames each page shows, the window size, and the steps
// each switch takes. Also where the bridge planner opens, in place of "Calibration" and
// "Détecteurs".

#include "config/bridge_planner.h"

#include <QObject>
#include <functional>

class QMainWindow;

namespace grivo {

class ClockTimer;
class AxesPanel;
class BridgePlannerPanel;
class BridgeSettingPanel;
class CalibrationPanel;
class DetectorPanel;
class InterfacePanel;
class Menus;
class NotePageButtons;
class OptionsPanel;
class PerforationPanel;
class ScalePanel;
class SerialAxesPanel;
class TrackCalculatorPanel;
class XSettingsPanel;
class YSettingsPanel;
struct SharedValues;

struct PageFrames {
    PerforationPanel& Frame3;
    ScalePanel& Frame2;
    TrackCalculatorPanel& Calcul_X;
    OptionsPanel& Frame9;
    NotePageButtons& notePage;
    YSettingsPanel& Frame4;
    InterfacePanel& Frame5;
    XSettingsPanel& Frame7;
    AxesPanel& axe;
    DetectorPanel& Detecteur;
    CalibrationPanel& Calibration_axes;
    BridgeSettingPanel& Frame8;
    BridgePlannerPanel& Calc_ponts;
    SerialAxesPanel& Frame1; // on no page
};

class PageSwitcher : public QObject, public PlannerPlace {
    Q_OBJECT
public:
    // Places the frames, shows the page "Perforation" as it is before any switch (only "Fichier
    // Midi" in view) and connects the three entries of the menu "Fenêtre".
    PageSwitcher(QMainWindow& window, const PageFrames& frames, Menus& menus, ClockTimer& Timer1,
                 SharedValues& v);

    void fenetre_perforation_Click();
    void fenetre_moteurs_Click();
    void fenetre_notes_Click();

    // The page "Moteurs et poinçon" or "Définition des notes" is shown: the visibility the page
    // switch gave the frames, whether the window itself is shown or not.
    bool pageMachineAffichee() const;

    void ouverture_calcul_ponts() override;
    // Hides the bridge planner, shows "Calibration" and "Détecteurs" again and puts the caption
    // of Def_ponts back to "Définir"; applies nothing.
    void fermeture_calcul_ponts() override;

signals:
    // A page was shown: a pending cancel of the origin search is forgotten.
    void pageMontree();
    // ... and it is the page "Perforation", which offers "Ouvrir Fichier Midi..." again unless a
    // run is under way (a new plan must not replace the one the run is punching).
    void pagePerforationMontree();

private:
    void placeFrames();

    QMainWindow& window_;
    PageFrames f_;
    Menus& menus_;
    ClockTimer& Timer1_;
    SharedValues& v_;
};

} // namespace grivo
