#pragma once
// The run's state and what it enables, decided in one place.
//
// One value (RunState) says where the run is and what else holds the window's commands (a MIDI
// file being read, a delayed start, a manual command on the axes); every change is an Event,
// and `apres` gives the state after it. `activation` computes, from the state alone, which of
// the commands the run touches can be used now: "Perforer", "Pause"/"Continuer", "Avance",
// "Ouvrir Fichier Midi...", "Restituer Contexte", "Sauver Contexte", "Perforation
// différée...", the page menus and the manual buttons. The window writes those enabled states
// from there only.

#include <string_view>

namespace grivo::run {

enum class Phase {
    Idle,         // no run since the window opened, or a start refused
    OriginSearch, // a run started: its first origin search
    Running,      // the walk over the punch list
    Paused,       // the operator's "Pause"
    FaultStop,    // a machine fault stopped the run; "Continuer" once it is solved
    LinkLost,     // the machine is gone; "Continuer" once it is back
    Finished,     // the list was walked to its end (or the run was given up)
};

enum class Event {
    ParametersLoaded, // a parameter file was loaded
    PerforationPage,  // the page "Perforation" shown
    OpenStarted,      // a MIDI file is being read
    OpenRefused,      // the settings refused it: the plan before stays
    PlanShown,        // a plan with holes to punch
    PlanEmpty,        // no plan, or a plan without a hole
    DelayAsked,       // the time of a delayed start is being asked for
    DelayCancelled,   // that question gave no start
    DelayArmed,       // the delayed start waits for its time
    Start,            // "Perforer" (or the delayed start, or the next file of a sequence)
    Refused,          // the start was refused (bounds, punch length)
    OriginFound,      // the first origin search is over: the walk begins
    Pause,            // "Pause"
    Fault,            // a machine fault stopped the run
    LinkLost,         // the machine is gone during a run
    LinkBack,         // the machine is back
    Resume,           // "Continuer" accepted
    CardboardTold,    // "Continuer" told how far the cardboard was jogged: counted afresh
    SimulationResume, // "Continuer" in simulation mode: the page menus are left as they are
    HandPunch,        // a punch by hand on the notes page ends a pending stop (not one
                      // whose cardboard was jogged: "Continuer" must tell it first)
    Stroke,           // a punch stroke (by the run or by hand)
    ContextSaved,     // "Sauver Contexte": Avance is offered
    End,              // the list walked to its end
    NextFile,         // the next file of a sequence follows
    Abandoned,        // the run was given up (the window closes)
    Restored,         // a context was restored: the next run resumes it
    RestoreFailed,    // a restore that did not fit
    AxesTaken,        // an origin search or a calibration holds the axes
    AxesFreed,        //   ... and no longer (RAZ frees them too)
    DetectorsShown,   // the detector display holds the axes panel
    DetectorsHidden,
};

struct RunState {
    Phase phase = Phase::Idle;
    Phase before = Phase::Idle; // the phase a stop came from, where "Continuer" goes back to
    bool active = false;        // a run is under way (a stop outside a run leaves it false)
    bool ran = false;           // a run has started since the window opened
    bool restored = false;      // the next run (or this one) resumes a restored context
    bool plan = false;          // a plan with holes is shown and not yet started
    bool opening = false;       // a MIDI file is being read
    bool delayed = false;       // a delayed start is asked for or waits
    bool openable = false;      // "Ouvrir Fichier Midi..." offered (a parameter file was loaded)
    bool parametres = false;    // a parameter file has been loaded: a MIDI file can be converted
    bool advance = false;       // "Avance" offered (parameters loaded, a run over, a context saved)
    bool axesHeld = false;      // an origin search or a calibration holds the axes
    bool detectors = false;     // the detector display is on: the axes panel is off
    bool suspended = false;     // after a restore, until the first stroke: advances only counted
    bool pagesOffered = true;   // the page menus (Fenêtre) as the run last left them
    // Y motor steps the cardboard was jogged while the run is stopped (the jog's own frames,
    // kept beside compteur_Y, which still says where the run left the cardboard).
    long long cartonDeplace = 0;

    friend bool operator==(const RunState&, const RunState&) = default;
};

// True while a run is under way (from its start to its end, paused or stopped included).
bool en_cours(const RunState& s);
// True while the run is stopped and waits for "Continuer".
bool arrete(const RunState& s);
// True while that stop is a machine fault's (the line lost included), not the operator's pause.
bool en_defaut(const RunState& s);

// The state after `e`. An event that means nothing in the state leaves it as it is.
RunState apres(RunState s, Event e);
// The cardboard jogged by `pas_moteur` Y motor steps (a Y jog, the continuous advance): counted
// while a run is stopped; outside a stop the jog is the counters' own.
RunState apres_jog_y(RunState s, long long pas_moteur);
// A jog during a stop is counted rather than added to compteur_Y.
bool jog_compte(const RunState& s);

// The enabled state of every command the run touches, and the caption of Command12.
struct Activation {
    bool Perforer = false;           // Command11
    bool Pause = false;              // Command12
    const char* Command12 = "Pause"; // its caption: "Pause" or "Continuer"
    bool Avance = false;
    bool Ouvre_midi = false;
    bool Restitue_contexte = true;
    bool Sauve_contexte = false;
    bool perfo_retard = false;
    bool fenetre_moteurs = true;
    bool fenetre_notes = true;
    bool commandes_manuelles = true; // the jog buttons, Z and OrigineX

    friend bool operator==(const Activation&, const Activation&) = default;
};
Activation activation(const RunState& s);

std::string_view nom(Phase p);
std::string_view nom(Event e);

} // namespace grivo::run
