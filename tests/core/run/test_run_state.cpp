/*
 * Drives the state of a run by events: apres takes a RunState and an Event and gives the next
 * RunState, and activation derives from a state which commands are enabled. States are built by
 * passing events in order through apres, starting from a default RunState. The table compares the
 * phase and the commands, the latter packed into a short text. The tests after it look at what the
 * table leaves out: the flags of a restore, a resume in simulation, events without effect, and
 * cartonDeplace, which apres_jog_y adds to.
 */
#include "run/run_state.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

using namespace grivo::run;

namespace {

// The state reached from a fresh window by these events.
RunState after(std::initializer_list<Event> events) {
    RunState s;
    for (Event e : events)
        s = apres(s, e);
    return s;
}

// What a row checks of the activation: the run's own commands.
struct Shown {
    // shown() fills these by position, so both orders must change together: two bools swapped on
    // one side still compile and put a value under the wrong name.
    bool Perforer, Pause;
    const char* Command12;
    bool Avance, Ouvre_midi, Restitue, Sauve, perfo_retard, pages, manuelles;
};

Shown shown(const Activation& a) {
    // pages takes its value from fenetre_moteurs alone; fenetre_notes is looked at in
    // ResumeInSimulationLeavesThePageMenus.
    return {a.Perforer,        a.Pause,
            a.Command12,       a.Avance,
            a.Ouvre_midi,      a.Restitue_contexte,
            a.Sauve_contexte,  a.perfo_retard,
            a.fenetre_moteurs, a.commandes_manuelles};
}

// Gives nine digits, then the label of Command12. "101110111 Pause" has the 2nd (Pause) and the
// 6th (Sauve) off and the other seven on. A flag added or moved here shifts the digits expected in
// every row of the table.
std::string text(const Shown& s) {
    std::string t;
    for (bool b : {s.Perforer, s.Pause, s.Avance, s.Ouvre_midi, s.Restitue, s.Sauve, s.perfo_retard,
                   s.pages, s.manuelles})
        t += b ? '1' : '0';
    return t + " " + s.Command12;
}

} // namespace

// The table: from a state (reached by its events), one event, the phase after it and what is
// enabled then. Columns of the enabled text: Perforer, Pause, Avance, Ouvrir Fichier Midi,
// Restituer Contexte, Sauver Contexte, Perforation différée, page menus, manual buttons.
TEST(RunState, Table) {
    using E = Event;
    // An initializer_list does not own its elements. The lists written in the braces of rows live
    // as long as rows does; a Row copied to somewhere that outlives it would point at events that
    // are gone.
    struct Row {
        const char* name;
        std::initializer_list<Event> before;
        Event event;
        Phase phase;
        const char* enabled;
    };
    // Many rows leave out ParametersLoaded to stay short, and their Ouvre_midi digit is then 0:
    // with it a plan gives "101110111", with PlanShown alone "100010111". A lost line hides a
    // fault that follows it, and LinkBack leads to FaultStop, not to Running, so the run goes on
    // only after Resume.
    const Row rows[] = {
        {"fresh window, a set loaded", {}, E::ParametersLoaded, Phase::Idle, "001110011 Pause"},
        {"a file being read",
         {E::ParametersLoaded},
         E::OpenStarted,
         Phase::Idle,
         "001110011 Pause"},
        {"its plan",
         {E::ParametersLoaded, E::OpenStarted},
         E::PlanShown,
         Phase::Idle,
         "101110111 Pause"},
        {"a plan without a hole",
         {E::ParametersLoaded, E::OpenStarted},
         E::PlanEmpty,
         Phase::Idle,
         "001110011 Pause"},
        {"refused settings keep the plan before",
         {E::PlanShown, E::OpenStarted},
         E::OpenRefused,
         Phase::Idle,
         "100010111 Pause"},
        {"a delayed start asked for",
         {E::PlanShown},
         E::DelayAsked,
         Phase::Idle,
         "000010111 Pause"},
        {"the question cancelled",
         {E::PlanShown, E::DelayAsked},
         E::DelayCancelled,
         Phase::Idle,
         "100010111 Pause"},
        {"Perforer",
         {E::ParametersLoaded, E::PlanShown},
         E::Start,
         Phase::OriginSearch,
         "000001001 Pause"},
        {"the start refused",
         {E::PlanShown, E::DelayArmed},
         E::Refused,
         Phase::Idle,
         "101010111 Pause"},
        {"origin found",
         {E::PlanShown, E::Start},
         E::OriginFound,
         Phase::Running,
         "010001001 Pause"},
        {"Pause", {E::Start, E::OriginFound}, E::Pause, Phase::Paused, "010001011 Continuer"},
        {"a fault", {E::Start, E::OriginFound}, E::Fault, Phase::FaultStop, "010001011 Continuer"},
        {"the line lost",
         {E::Start, E::OriginFound},
         E::LinkLost,
         Phase::LinkLost,
         "000001011 Continuer"},
        {"a line lost outside a run and back: nothing waits for it",
         {E::ParametersLoaded, E::LinkLost},
         E::LinkBack,
         Phase::Idle,
         "001110011 Pause"},
        {"a fault while the line is lost",
         {E::Start, E::OriginFound, E::LinkLost},
         E::Fault,
         Phase::LinkLost,
         "000001011 Continuer"},
        {"the line back",
         {E::Start, E::OriginFound, E::LinkLost},
         E::LinkBack,
         Phase::FaultStop,
         "010001011 Continuer"},
        {"Continuer",
         {E::Start, E::OriginFound, E::Fault},
         E::Resume,
         Phase::Running,
         "010001001 Pause"},
        {"a context saved during a pause",
         {E::Start, E::OriginFound, E::Pause},
         E::ContextSaved,
         Phase::Paused,
         "011001011 Continuer"},
        {"a punch by hand ends the stop",
         {E::Start, E::OriginFound, E::Pause},
         E::HandPunch,
         Phase::Running,
         "010001011 Pause"},
        {"the end", {E::Start, E::OriginFound}, E::End, Phase::Finished, "001011011 Pause"},
        {"given up",
         {E::Start, E::OriginFound, E::Pause},
         E::Abandoned,
         Phase::Finished,
         "001011011 Pause"},
        {"a fault outside a run",
         {E::ParametersLoaded},
         E::Fault,
         Phase::FaultStop,
         "001110011 Continuer"},
        {"an origin search", {E::ParametersLoaded}, E::AxesTaken, Phase::Idle, "001110010 Pause"},
        {"the detectors shown",
         {E::ParametersLoaded},
         E::DetectorsShown,
         Phase::Idle,
         "001110010 Pause"},
        {"RAZ frees the axes", {E::AxesTaken}, E::AxesFreed, Phase::Idle, "000010011 Pause"},
        {"the page Perforation during a run",
         {E::Start},
         E::PerforationPage,
         Phase::OriginSearch,
         "000001001 Pause"},
        {"the page Perforation after it",
         {E::ParametersLoaded, E::Start, E::End},
         E::PerforationPage,
         Phase::Finished,
         "001111011 Pause"},
        {"the page Perforation before any parameter file",
         {},
         E::PerforationPage,
         Phase::Idle,
         "000010011 Pause"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The events before only set the scene; the row tests the one step made here.
        const RunState s = apres(after(r.before), r.event);
        EXPECT_EQ(nom(s.phase), nom(r.phase));
        EXPECT_EQ(text(shown(activation(s))), r.enabled);
    }
}

// Restored sets two flags that end at different moments: suspended is down after the first Stroke,
// while restored outlasts it and falls at NextFile.
TEST(RunState, RestoreAndSequence) {
    RunState s = after({Event::ParametersLoaded, Event::Restored});
    EXPECT_TRUE(s.restored);
    EXPECT_TRUE(s.suspended) << "the first advances of a resumed run are only counted";
    s = apres(apres(s, Event::Start), Event::Stroke);
    EXPECT_FALSE(s.suspended);
    EXPECT_TRUE(s.restored) << "until the book is done";
    s = apres(s, Event::NextFile);
    EXPECT_FALSE(s.restored) << "the next file of a sequence starts afresh";
    s = apres(s, Event::End);
    EXPECT_FALSE(en_cours(s));

    // A restore that does not fit leaves nothing restored.
    s = after({Event::Restored, Event::RestoreFailed});
    EXPECT_FALSE(s.restored);
    EXPECT_FALSE(s.suspended);
}

// An ordinary Resume also gives Running, but with the page digit at 0 in the table. The phase
// alone therefore does not decide what is enabled: activation must still tell the two ways of
// resuming apart.
TEST(RunState, ResumeInSimulationLeavesThePageMenus) {
    RunState s;
    for (Event e : {Event::Start, Event::OriginFound, Event::Pause, Event::SimulationResume})
        s = apres(s, e);
    EXPECT_EQ(s.phase, Phase::Running);
    EXPECT_TRUE(activation(s).fenetre_notes);
    EXPECT_FALSE(activation(s).Avance);
}

TEST(RunState, EventsThatMeanNothingChangeNothing) {
    // Comparing the whole RunState, not just its phase, also catches an event that leaves a flag
    // behind.
    const RunState idle;
    EXPECT_EQ(apres(idle, Event::Pause), idle) << "no run to pause";
    EXPECT_EQ(apres(idle, Event::Resume), idle);
    EXPECT_EQ(apres(idle, Event::OriginFound), idle);
    EXPECT_EQ(apres(idle, Event::LinkBack), idle);
}

// The cardboard jogged while a run is stopped: counted beside compteur_Y (in motor steps) until
// "Continuer" has told it; outside a stop a jog is not counted.
TEST(RunState, AJogDuringAStopIsCountedUntilContinuerTellsIt) {
    using E = Event;
    EXPECT_EQ(apres_jog_y(after({E::ParametersLoaded}), 3).cartonDeplace, 0) << "no run";
    EXPECT_EQ(apres_jog_y(after({E::Start, E::OriginFound}), 3).cartonDeplace, 0)
        << "a run that goes on";
    // The stop is over once Resume has been taken, so a jog counts for nothing again.
    EXPECT_EQ(apres_jog_y(after({E::Start, E::OriginFound, E::Fault, E::Resume}), 3).cartonDeplace,
              0);
    // In the table a HandPunch takes a paused run back to Running, but no jog came before it
    // there. With cartonDeplace at 203 the same event must leave the run stopped, whichever of the
    // three events stopped it.
    for (const Event stop : {E::Pause, E::Fault, E::LinkLost}) {
        SCOPED_TRACE(std::string(nom(stop)));
        // Jogs add up, 3 + 200. The punch below is tried without storing its result, so s keeps
        // its 203 for the next step.
        RunState s = apres_jog_y(apres_jog_y(after({E::Start, E::OriginFound, stop}), 3), 200);
        EXPECT_EQ(s.cartonDeplace, 203);
        // A punch by hand does not end this stop: "Continuer" must tell how far first.
        EXPECT_TRUE(arrete(apres(s, E::HandPunch)));
        // CardboardTold clears the count and nothing more of the stop. A later jog counts from 0
        // again, and Abandoned drops those 5 steps with the run.
        s = apres(s, E::CardboardTold);
        EXPECT_EQ(s.cartonDeplace, 0);
        EXPECT_TRUE(arrete(s)) << "told, the run still waits for Continuer";
        EXPECT_EQ(apres(apres_jog_y(s, 5), E::Abandoned).cartonDeplace, 0);
    }
}
