#pragma once
// The walk over the punch list: the steps, the events of each step, the punch pass over the
// sounding tracks in back-and-forth order. One walk (`parcours`) serves the run, the book
// geometry and the tests; each says through its callbacks what a step and a visit do:
//
//   for (k = 0; k <= list.size();) {
//       e = read_entry(list, k);
//       if (e.kind == Other) { autre(k); ++k; continue; }      // the empty entry
//       pas(e);                                                 // the run: the cardboard advance
//       next = e.kind == Pasy ? k + 1 : evenements_du_pas(list, k, notes(), pistes);
//       evenements();
//       trou = false;
//       for (j : passe_de_perforation(pistes, n, sens)) {
//           trou |= visite(j, e);                              // the run: perfo_Click, the stroke
//           fin_de_visite(pistes, j); apres_visite(j);
//       }
//       sens = sens_apres_passe(sens, e.kind, trou);
//       fin_du_pas(next); k = next;
//   }

#include "score/entry_fields.h"
#include "score/track_states.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace grivo::score {

// The events of the step of entry k (a "NOTE" or "NTOF" entry): entries k, k + 1, ... up to
// the empty entry past the end, while they have the step of entry k. "NOTE": every track j
// whose Note(j) equals the note (as numbers) becomes Tenue and keeps the later end in fin_note.
// "NTOF": such a track whose fin_note equals the step (as numbers) becomes Derniere with an
// empty fin_note; any other "NTOF" changes nothing. `notes` holds the texts of
// Note(1..NBTouches). Gives the entry where the walk continues (the first of another step; one
// past the empty entry when that too has the step).
std::size_t evenements_du_pas(const std::vector<std::string>& list, std::size_t k,
                              const std::vector<std::string>& notes, TrackStates& pistes);

enum class ScanDirection { Ascending, Descending };

// Tracks a punch pass visits, in its order (1..n ascending, n..1 descending): those that are
// Tenue or Derniere. Only the visited track changes during a pass, so the list holds for the
// whole pass.
std::vector<int> passe_de_perforation(const TrackStates& pistes, int n, ScanDirection sens);

// After the visit of track j, inside the bounds or not: Derniere becomes Libre with an empty
// fin_note.
void fin_de_visite(TrackStates& pistes, int j);

// Direction of the next pass: after a "PASY" pass reversed only when a hole was punched; after
// a "NOTE"/"NTOF" step always reversed.
ScanDirection sens_apres_passe(ScanDirection sens, EntryKind kind, bool trou);

class Marche;

// What the walk does at each step and visit. Every callback may be left empty.
struct Parcours {
    // False stops the walk, tested before each step and each visit (a run given up).
    std::function<bool()> continuer;
    // Entry k is no step (the empty entry): skipped.
    std::function<void(std::size_t k)> autre;
    // Before the events of the step of `e`.
    std::function<void(const EntryFields& e)> pas;
    // The texts of Note(1..NBTouches), read at each step (a change made meanwhile counts).
    std::function<std::vector<std::string>()> notes;
    // Those texts when nothing can change them during the walk (the picture of a book): read
    // in place of `notes`, never copied.
    const std::vector<std::string>* notes_fixes = nullptr;
    // The events of the step have changed the tracks.
    std::function<void()> evenements;
    // Track j is visited by the pass of `e`; true when a hole was punched there.
    std::function<bool(int j, const EntryFields& e)> visite;
    // Track j after its visit (fin_de_visite done).
    std::function<void(int j)> apres_visite;
    // The step is over; the walk goes on at entry `next`.
    std::function<void(std::size_t next)> fin_du_pas;
    // The walk is about to read its next entry (after a step or an entry skipped): its position
    // then, which together with the tracks walks on from there again.
    std::function<void(const Marche& m)> reprise;
};

// One thing the walk does, in the order of `parcours`'s callbacks.
struct Action {
    enum class Kind {
        Autre,       // entry k is no step
        Pas,         // the step of `e` begins (the cardboard advance)
        Evenements,  // the events of the step have changed the tracks
        Visite,      // track j is visited by the pass of `e`; answer with visite_faite
        ApresVisite, // track j after its visit (fin_de_visite done)
        FinDuPas,    // the step is over; the walk goes on at entry k
        Fin,         // past the end of the list
    };
    Kind kind = Kind::Fin;
    std::size_t k = 0; // Autre: the entry; FinDuPas: the next one
    EntryFields e;     // Pas, Visite, ApresVisite, FinDuPas: the entry of the step
    int j = 0;         // Visite, ApresVisite
};

// The same walk one action at a time, its position a plain value: a copy taken before an
// action, together with the tracks, walks on from there again (a run that streams its commands
// ahead of the machine goes back to the first one the machine did not do).
class Marche {
public:
    // The next action; the tracks change as parcours changes them. `notes` gives the texts of
    // Note(1..NBTouches), read once a step begins.
    // `fixes`: those texts themselves, read in place of `notes`.
    Action suivante(const std::vector<std::string>& list,
                    const std::function<std::vector<std::string>()>& notes, TrackStates& pistes,
                    const std::vector<std::string>* fixes = nullptr);
    // After a Visite: whether a hole was punched there (before the next suivante).
    void visite_faite(bool trou) { trou_ = trou_ || trou; }

    Marche() = default;
    // A walk about to read entry `entree`, its next pass in direction `sens`: the position
    // `reprise` reports, taken up again.
    Marche(std::size_t entree, ScanDirection sens) : k_(entree), sens_(sens) {}
    // About to read an entry (the start, or after a step or an entry skipped): entree() is that
    // entry and sens() the direction of the next pass; nothing else of the walk counts there.
    std::size_t entree() const { return k_; }
    ScanDirection sens() const { return sens_; }

private:
    enum class Phase { Entree, Evenements, Passe, ApresVisite, FinDuPas, Fin };
    Phase phase_ = Phase::Entree;
    std::size_t k_ = 0;
    std::size_t next_ = 0;
    EntryFields e_;
    ScanDirection sens_ = ScanDirection::Ascending;
    std::vector<int> passe_;
    std::size_t i_ = 0; // the track of passe_ visited next
    int n_ = 0;         // tracks of the step's notes
    bool trou_ = false;
};

// Walks `list` with the tracks `pistes` (reset or restored by the caller), from `depart` (the
// first entry, the first pass ascending, unless a walk stopped there). `notes` of the callbacks
// is required.
void parcours(const std::vector<std::string>& list, TrackStates& pistes, const Parcours& p,
              Marche depart = {});

} // namespace grivo::score
