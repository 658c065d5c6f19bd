/*
 * Keeps the run's state as a plain value and changes it through pure functions, with no globals
 * and no calls to the window or the machine. `apres` receives a copy, applies one event and
 * returns the result, so the caller must store what it gets back or the event is lost. Entering a
 * stop and ending a run go through two shared helpers, which keeps the fields they touch
 * consistent whichever event led there. `activation` reads the resulting state and derives the
 * commands from it, while `apres_jog_y` adds up the jogs that a later resume clears.
 */
#include "run/run_state.h"

namespace grivo::run {

namespace {

// The one definition of a stop: stop(), Resume, HandPunch, the jog count and the caption all rely
// on it, so a new stopped phase has to be added here.
bool stop_phase(Phase p) {
    return p == Phase::Paused || p == Phase::FaultStop || p == Phase::LinkLost;
}

// Into a stop: the page menus are offered, "Continuer" goes back to where the run was.
RunState stop(RunState s, Phase p) {
    // The origin is recorded only on the way in from a phase that is not a stop. Running, then
    // Pause, then Fault keeps before at Running; overwriting it with Paused would make Resume land
    // in a stop again.
    if (!stop_phase(s.phase)) s.before = s.phase;
    s.phase = p;
    s.pagesOffered = true;
    return s;
}

// The end of a run, done or not: the commands of an idle window come back.
RunState over(RunState s) {
    // `before` may stay stale here: Finished is not a stop, so stop() writes it afresh before
    // anything reads it. `ran` is kept too, which leaves the context savable after the end.
    s.phase = Phase::Finished;
    s.cartonDeplace = 0;
    s.active = false;
    s.advance = true;
    s.pagesOffered = true;
    return s;
}

} // namespace

bool en_cours(const RunState& s) {
    return s.active;
}

bool arrete(const RunState& s) {
    return stop_phase(s.phase);
}

bool en_defaut(const RunState& s) {
    return s.phase == Phase::FaultStop || s.phase == Phase::LinkLost;
}

RunState apres(RunState s, Event e) {
    switch (e) {
    case Event::ParametersLoaded:
        s.openable = true;
        s.parametres = true;
        s.advance = true;
        return s;
    case Event::PerforationPage:
        // Never before a parameter file is loaded: a MIDI file converted with the design
        // defaults would be the plan of no instrument.
        s.openable = !s.active && s.parametres;
        return s;
    case Event::OpenStarted:
        s.opening = true;
        return s;
    case Event::OpenRefused:
        // `plan` is untouched, so a plan shown earlier becomes startable again as soon as opening
        // falls.
        s.opening = false;
        return s;
    case Event::PlanShown:
    case Event::PlanEmpty:
        s.opening = false;
        // Both events share this branch, and only PlanShown sets plan. A delay belonged to the
        // plan just replaced, so it is dropped with it.
        s.plan = e == Event::PlanShown;
        s.delayed = false;
        return s;
    case Event::DelayAsked:
    case Event::DelayArmed:
        s.delayed = true;
        return s;
    case Event::DelayCancelled:
        s.delayed = false;
        return s;
    case Event::Start:
        // Clearing plan means the same plan cannot be started twice: another PlanShown is needed
        // first. restored and suspended are deliberately not reset, since they describe the
        // context this run resumes.
        s.phase = Phase::OriginSearch;
        s.cartonDeplace = 0;
        s.active = true;
        s.ran = true;
        s.plan = false;
        s.delayed = false;
        s.openable = false;
        s.advance = false;
        s.pagesOffered = false;
        return s;
    case Event::Refused:
        s.delayed = false;
        s.advance = true;
        s.pagesOffered = true;
        return s;
    case Event::OriginFound:
        // Ignored in any other phase. If a fault interrupts the search, before holds OriginSearch,
        // Resume returns there, and a later OriginFound then moves on to Running.
        if (s.phase == Phase::OriginSearch) s.phase = Phase::Running;
        return s;
    case Event::Pause:
        if (s.phase != Phase::Running) return s;
        return stop(s, Phase::Paused);
    // A fault told while the line is lost does not replace LinkLost, so that LinkBack still finds
    // the phase it tests for.
    case Event::Fault:
        // Also outside a run: a manual command's fault waits for "Continuer" all the same.
        if (s.phase == Phase::LinkLost) return s;
        return stop(s, Phase::FaultStop);
    case Event::LinkLost:
        // Outside a run nothing waits for the machine: the fault that follows is only told.
        if (!s.active) return s;
        return stop(s, Phase::LinkLost);
    case Event::LinkBack:
        // The return of the line does not restart anything: the run becomes an ordinary fault
        // stop, with before unchanged, and still waits for a resume.
        if (s.phase == Phase::LinkLost) s.phase = Phase::FaultStop;
        return s;
    case Event::Resume:
    case Event::SimulationResume:
        // Outside a stop before may be stale, so a stray resume must not copy it into phase.
        if (!stop_phase(s.phase)) return s;
        s.phase = s.before;
        s.cartonDeplace = 0;
        s.advance = false;
        if (e == Event::Resume) s.pagesOffered = false;
        return s;
    case Event::CardboardTold:
        s.cartonDeplace = 0;
        return s;
    case Event::HandPunch:
        // With 40 steps jogged the stop remains, because leaving it would lose a count not yet
        // told. Unlike Resume, this path leaves advance and pagesOffered alone.
        if (stop_phase(s.phase) && s.cartonDeplace == 0) s.phase = s.before;
        return s;
    case Event::Stroke:
        s.suspended = false;
        return s;
    case Event::ContextSaved:
        s.advance = true;
        return s;
    case Event::End:
        // Unlike Abandoned, which keeps both flags, a normal end also forgets the restored
        // context.
        s = over(s);
        s.restored = false;
        s.suspended = false;
        return s;
    case Event::NextFile:
        s.restored = false;
        return s;
    case Event::Abandoned:
        return over(s);
    case Event::Restored:
    case Event::RestoreFailed:
        // suspended follows restored, so a failed restore also clears what an earlier successful
        // one had set.
        s.restored = e == Event::Restored;
        s.suspended = s.restored;
        return s;
    case Event::AxesTaken:
    case Event::AxesFreed:
        s.axesHeld = e == Event::AxesTaken;
        return s;
    case Event::DetectorsShown:
    case Event::DetectorsHidden:
        s.detectors = e == Event::DetectorsShown;
        return s;
    }
    // Every enumerator returns inside the switch; only a value outside the enum gets here, and it
    // changes nothing.
    return s;
}

bool jog_compte(const RunState& s) {
    return s.active && stop_phase(s.phase);
}

RunState apres_jog_y(RunState s, long long pas_moteur) {
    // The sum is signed: jogs of +30 and then -30 bring it back to 0, which HandPunch treats as
    // not jogged.
    if (jog_compte(s)) s.cartonDeplace += pas_moteur;
    return s;
}

Activation activation(const RunState& s) {
    Activation a;
    const bool stopped = arrete(s);
    // Differs from perfo_retard only by delayed: a pending delay blocks the direct start but
    // leaves the delay command available.
    a.Perforer = s.plan && !s.opening && !s.delayed && !s.active;
    a.perfo_retard = s.plan && !s.opening && !s.active;
    // Paused and FaultStop are not excluded, because the same button then carries the resume
    // caption.
    a.Pause = s.active && s.phase != Phase::OriginSearch && s.phase != Phase::LinkLost &&
              s.phase != Phase::Finished;
    a.Command12 = stopped ? "Continuer" : "Pause";
    a.Avance = s.advance;
    a.Ouvre_midi = s.openable;
    a.Restitue_contexte = !s.active;
    a.Sauve_contexte = s.ran;
    a.fenetre_moteurs = s.pagesOffered;
    a.fenetre_notes = s.pagesOffered;
    a.commandes_manuelles = !s.axesHeld && !s.detectors;
    return a;
}

// The views point to string literals, so they stay valid for the whole program; "?" marks a value
// outside the enum.
std::string_view nom(Phase p) {
    switch (p) {
    case Phase::Idle:
        return "Idle";
    case Phase::OriginSearch:
        return "OriginSearch";
    case Phase::Running:
        return "Running";
    case Phase::Paused:
        return "Paused";
    case Phase::FaultStop:
        return "FaultStop";
    case Phase::LinkLost:
        return "LinkLost";
    case Phase::Finished:
        return "Finished";
    }
    return "?";
}

std::string_view nom(Event e) {
    switch (e) {
    case Event::ParametersLoaded:
        return "ParametersLoaded";
    case Event::PerforationPage:
        return "PerforationPage";
    case Event::OpenStarted:
        return "OpenStarted";
    case Event::OpenRefused:
        return "OpenRefused";
    case Event::PlanShown:
        return "PlanShown";
    case Event::PlanEmpty:
        return "PlanEmpty";
    case Event::DelayAsked:
        return "DelayAsked";
    case Event::DelayCancelled:
        return "DelayCancelled";
    case Event::DelayArmed:
        return "DelayArmed";
    case Event::Start:
        return "Start";
    case Event::Refused:
        return "Refused";
    case Event::OriginFound:
        return "OriginFound";
    case Event::Pause:
        return "Pause";
    case Event::Fault:
        return "Fault";
    case Event::LinkLost:
        return "LinkLost";
    case Event::LinkBack:
        return "LinkBack";
    case Event::Resume:
        return "Resume";
    case Event::CardboardTold:
        return "CardboardTold";
    case Event::SimulationResume:
        return "SimulationResume";
    case Event::HandPunch:
        return "HandPunch";
    case Event::Stroke:
        return "Stroke";
    case Event::ContextSaved:
        return "ContextSaved";
    case Event::End:
        return "End";
    case Event::NextFile:
        return "NextFile";
    case Event::Abandoned:
        return "Abandoned";
    case Event::Restored:
        return "Restored";
    case Event::RestoreFailed:
        return "RestoreFailed";
    case Event::AxesTaken:
        return "AxesTaken";
    case Event::AxesFreed:
        return "AxesFreed";
    case Event::DetectorsShown:
        return "DetectorsShown";
    case Event::DetectorsHidden:
        return "DetectorsHidden";
    }
    return "?";
}

} // namespace grivo::run
