#pragma once
// The streamed run's plan: which commands go ahead of the machine, and what each one will
// change once it is answered.
//
// The walk of the punch list gives its actions one at a time (score::Marche). The plan takes
// the next one while the ledger has room for the most commands one action sends, and makes it
// the items of the run's queue: a cardboard advance inside the bounds sends "MY", a visit inside
// them the head's move to the track then the stroke; every other action sends nothing. An
// advance goes only once the advance before it is answered: in flight at any time there is at
// most one advance, behind the strokes of the step it leaves and ahead of the head's moves and
// strokes of its own step. The machine runs them in order and stops at a fault, so a cardboard
// that went on stands past every stroke of the step it left: a program that dies (or a line
// that is lost) leaves the machine within one step of what was answered, and the advance in
// flight, written down before it goes, says which two steps it may be. Each
// item keeps the walk's position and the tracks before it (where the walk goes back to when the
// machine stops before that item), and what its answer will show. The plan itself stands where
// the commands planned so far will have taken the head, the cardboard and the walk.

#include "run/bounds.h"
#include "score/step_walk.h"
#include "score/track_states.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace grivo::link {
class StreamLedger;
}

namespace grivo::run {

// The most commands one action sends: a visit, the head's move and the stroke.
inline constexpr std::size_t kCommandesParAction = 2;

// A board that keeps `depth` commands (its version answer's) can take a streamed run: room for
// one action's commands.
bool flux_possible(int depth);

enum class Ordre {
    Aucun,  // an action without a command
    Compte, // an advance only counted (outside the bounds, right after a restore)
    Avance, // "MY"
    Tete,   // the head over track j
    Coup,   // the stroke
};

struct Commande {
    const char* code = "";          // "MY", "MX", "mx", "CZ", "cZ" ...
    std::optional<double> argument; // nothing for "xxxxx"
    double limiteMs = 0;            // its answer is missing past this
    long long tag = 0;              // its place among the commands of the plan, from 0
};

struct ItemFlux {
    Ordre ordre = Ordre::Aucun;
    score::Action action;
    score::Marche avant; // the walk's position before the action
    score::TrackStates pistesAvant;
    score::TrackStates pistesApres; // Evenements, ApresVisite: the tracks then
    std::string nb;                 // nb_PasX of a Tete, nb_PasY of an advance
    bool sens = false;              // a Tete towards plus
    std::optional<Commande> commande;
};

// Where the machine and the walk stand when the plan begins.
struct DepartFlux {
    score::Marche marche;
    score::TrackStates pistes;
    std::int16_t compteur_X = 0;
    std::int32_t compteur_Y = 0;
    bool AvanceSuspendue = false; // right after a restore, until the first stroke
};

// A setting of the set by its name ("NbpasY", "Position(3)", "VitesseX", "VitesseY", "TempoZ",
// "MaxZ"), read when an action needs it: a change made meanwhile counts.
using Reglage = std::function<std::string(const std::string& name)>;

class PlanFlux {
public:
    PlanFlux(DepartFlux depart, const StepBounds& bornes, bool Demipas, bool Check2);

    // The items of the walk's next action, in order, their commands tagged; nothing once the
    // walk is over, while `ledger` has no room for kCommandesParAction more commands, or when
    // the next action is an advance that moves the cardboard and an advance is still
    // outstanding (the caller sends the commands of the items returned before it asks again).
    // `notes` gives the texts of Note(1..NBTouches), read once a step begins.
    std::vector<ItemFlux> suivante(const std::vector<std::string>& list,
                                   const std::function<std::vector<std::string>()>& notes,
                                   const Reglage& reglage, const link::StreamLedger& ledger);

    // The walk's end was planned.
    bool fin() const { return fin_; }
    // Where the items planned so far take the walk, and the tracks then.
    const score::Marche& marche() const { return marche_; }
    const score::TrackStates& pistes() const { return pistes_; }

private:
    score::Marche marche_;
    score::TrackStates pistes_;
    std::int16_t x_;
    std::int32_t y_;
    bool suspendu_;
    StepBounds bornes_;
    bool demipas_;
    bool cycleAuto_;
    long long tag_ = 0;
    bool fin_ = false;
};

} // namespace grivo::run
