#pragma once
// The owner of the run's state (core run/run_state.h): every subsystem that changes it calls
// one of its named operations, and after each change it writes the enabled state of every
// command the run touches from run::activation, and the caption of Command12. Nothing else
// writes those enabled states; nobody reads them back as the model.

#include "run/run_state.h"

#include <QObject>

class QAction;
class QPushButton;

namespace grivo {

class AxesPanel;
struct SharedValues;

class RunStateKeeper : public QObject {
public:
    struct Controls {
        QPushButton& Command11; // "Perforer"
        QPushButton& Command12; // "Pause" / "Continuer"
        QPushButton& Avance;
        AxesPanel& axe; // the manual buttons
        QAction& Ouvre_midi;
        QAction& Restitue_contexte;
        QAction& Sauve_contexte;
        QAction& perfo_retard;
        QAction& fenetre_moteurs;
        QAction& fenetre_notes;
    };

    // RestitutionEnCours of `v` follows the state (this object is its one writer).
    RunStateKeeper(const Controls& c, SharedValues& v, QObject* parent = nullptr);

    const run::RunState& etat() const { return s_; }
    run::Activation activation() const { return run::activation(s_); }
    bool enCours() const { return run::en_cours(s_); }
    // EnPause: the run (or a manual command's fault) waits for "Continuer".
    bool arrete() const { return run::arrete(s_); }
    // That stop is a machine fault's (or the line lost), not the operator's "Pause".
    bool enDefaut() const { return run::en_defaut(s_); }
    bool restitution() const { return s_.restored; }
    // AvanceSuspendue: right after a restore, until the first stroke.
    bool avanceSuspendue() const { return s_.suspended; }

    // The named operations; each is one event of the table.
    void parametresCharges() { on(run::Event::ParametersLoaded); }
    void pagePerforation() { on(run::Event::PerforationPage); }
    void ouvertureCommencee() { on(run::Event::OpenStarted); }
    void ouvertureRefusee() { on(run::Event::OpenRefused); }
    void planMontre(bool trous) { on(trous ? run::Event::PlanShown : run::Event::PlanEmpty); }
    void planRetire() { on(run::Event::PlanEmpty); } // a restore whose open failed
    void differeDemande() { on(run::Event::DelayAsked); }
    void differeAnnule() { on(run::Event::DelayCancelled); }
    void differeArme() { on(run::Event::DelayArmed); }
    void depart() { on(run::Event::Start); }
    void refus() { on(run::Event::Refused); }
    void origineTrouvee() { on(run::Event::OriginFound); }
    void pause() { on(run::Event::Pause); }
    void defaut() { on(run::Event::Fault); }
    void liaisonPerdue() { on(run::Event::LinkLost); }
    // True when a run waited for the machine (it now waits for "Continuer").
    bool liaisonRevenue();
    // "Continuer" accepted; in simulation mode the page menus stay as they are.
    void reprise(bool simulation) {
        on(simulation ? run::Event::SimulationResume : run::Event::Resume);
    }
    void perforationManuelle() { on(run::Event::HandPunch); }
    // A jog of the cardboard (Y motor steps) while a run is stopped is counted here, not in
    // compteur_Y; "Continuer" tells it (cartonSignale) and waits for it to be brought back.
    bool jogCompte() const { return run::jog_compte(s_); }
    void cartonDeplace(long long pas_moteur) { s_ = run::apres_jog_y(s_, pas_moteur); }
    long long pasMoteurDeplaces() const { return s_.cartonDeplace; }
    void cartonSignale() { on(run::Event::CardboardTold); }
    void coup() { on(run::Event::Stroke); }
    void contexteSauve() { on(run::Event::ContextSaved); }
    void fin() { on(run::Event::End); }
    void fichierSuivant() { on(run::Event::NextFile); }
    void abandon() { on(run::Event::Abandoned); }
    void restitue(bool ok) { on(ok ? run::Event::Restored : run::Event::RestoreFailed); }
    void axesPris() { on(run::Event::AxesTaken); }
    void axesLibres() { on(run::Event::AxesFreed); }
    void detecteurs(bool on_) {
        on(on_ ? run::Event::DetectorsShown : run::Event::DetectorsHidden);
    }

    void on(run::Event e);

private:
    void ecrit();

    Controls c_;
    SharedValues& v_;
    run::RunState s_;
};

} // namespace grivo
