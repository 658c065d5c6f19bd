#pragma once
// The walk of a run over the punch list, as steps a window can execute one by one:
//
//   for (k = 0; k <= list.size();) {
//       e = read_entry(list, k);
//       if (e.kind == Other) { ++k; continue; }                 // the empty entry
//       a = avance_carton(e.step, compteur_Y, bornes, AvanceSuspendue);
//       write a.texte into Text4 and nb_PasY; a.deplacer ? deplacement_Y : count it;
//       next = e.kind == Pasy ? k + 1 : evenements_du_pas(list, k, notes, pistes);
//       trou = false;
//       for (j : passe_de_perforation(pistes, n, sens)) {
//           if (bornes.contains(e.step)) { perfo_Click(j); cycle_poincon; trou = true; ... }
//           fin_de_visite(pistes, j);
//       }
//       sens = sens_apres_passe(sens, e.kind, trou);
//       gauge1 := next - 1; k = next;
//   }

#include "run/bounds.h"
#include "run/entry_fields.h"
#include "run/track_states.h"
#include "score/punch_list.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace grivo::run {

// The events of the step of entry k (a "NOTE" or "NTOF" entry): entries k, k + 1, ... up to
// the empty entry past the end, while they have the step of entry k. "NOTE": every track j
// whose Note(j) equals the note (as numbers) becomes Tenue and keeps the later end in fin_note.
// "NTOF": such a track whose fin_note equals the step (as numbers) becomes Derniere with an
// empty fin_note; any other "NTOF" changes nothing. `notes` holds the texts of
// Note(1..NBTouches). Gives the entry where the walk continues (the first of another step; one
// past the empty entry when that too has the step).
std::size_t evenements_du_pas(const score::PunchList& list, std::size_t k,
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

// The cardboard advance to the step of an entry.
struct CardboardAdvance {
    long long delta = 0;   // step - compteur_Y
    std::string texte;     // delta for Text4 and nb_PasY, a leading blank when not negative
    bool deplacer = false; // inside the bounds and AvanceSuspendue false: deplacement_Y;
                           // otherwise only counted (compteur_Y + delta, LabelY unchanged)
};
CardboardAdvance avance_carton(double step, std::int32_t compteur_Y, const StepBounds& bornes,
                               bool AvanceSuspendue);

} // namespace grivo::run
