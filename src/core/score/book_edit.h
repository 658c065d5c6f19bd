#pragma once
// Editing the book's notes: each edit a function over the notes as planned (BookNote) that
// gives the change it makes and the notes selected after it, never holes: the planner
// (plan_des_notes) turns the edited notes into the punch list as it turns a conversion's.
//
// A note edited lies on whole punch steps: a track of the scale (it takes that track's pitch),
// its first and its last punch step, written as the punch list writes them. Its openings are
// then those the planner gives a note of that length (with bridges when it is long enough), and
// its time in the piece where a book file places it: its start h steps before its first punch
// (in the middle of that step), its length the middle of its whole steps. A note is never moved
// before the start of the piece (its first punch at h) nor made shorter than one punch (with
// the finger of a mechanical key frame, than the finger).
//
// A change (Modification) removes some notes and adds others at given places, so that it is
// undone exactly (defaire): the notes removed come back where they were. Notes edited in place
// (moved, lengthened) keep their place in the list, so that the selection keeps them.

#include "score/book_notes.h"
#include "score/note_holes.h"
#include "score/tracks_and_channels.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace grivo::score {

// What the edits need of the instrument and the machine: the pitch of each track and the
// geometry the notes are placed with.
struct ReglesEdition {
    std::vector<int> pistes; // MIDI number of tracks 1..n; -1 for a track that plays no note
    NoteGeometry g;
    double duree_pas_ms() const { return g.speed > 0 ? g.pas / g.speed : 0.0; }
};

// From settings that refus_conversion accepts.
ReglesEdition regles_edition(const ConversionSettings& s, char decimal_separator);

// The track (1..n) whose pitch the note has, the first when two tracks share it; 0 for none.
int piste_de(const BookNote& n, const ReglesEdition& r);

// Why a note cannot lie from punch step `premier` to `dernier` (before the start of the piece,
// shorter than one punch or than the finger), in French; empty when it can.
std::string refus_pas(long premier, long dernier, const ReglesEdition& r);

// The note `n` on its steps `premier` to `dernier` (refus_pas accepts them): its openings and
// its time in the piece as the planner and a book file take them. Its pitch, part and velocity
// stay.
BookNote aux_pas(BookNote n, long premier, long dernier, const ReglesEdition& r);

// A new note of track `piste` (1..n, a track that plays a note) from `premier` to `dernier`.
BookNote nouvelle_note(int piste, long premier, long dernier, const ReglesEdition& r);

// One change of the notes and what undoes it: the notes at `retirees` (ascending places in the
// list before) are taken out, then `nouvelles` are put at `ajoutees` (ascending places in the
// list after).
struct Modification {
    std::vector<std::size_t> retirees;
    std::vector<BookNote> anciennes; // the notes taken out, in the order of `retirees`
    std::vector<std::size_t> ajoutees;
    std::vector<BookNote> nouvelles;
    bool vide() const { return retirees.empty() && ajoutees.empty(); }
    // The same places before and after: notes changed where they are.
    bool sur_place() const { return retirees == ajoutees; }
};

void appliquer(std::vector<BookNote>& notes, const Modification& m);
void defaire(std::vector<BookNote>& notes, const Modification& m);

// `suivante` made after `premiere` on the same notes in place (a drag, move after move) joined
// into one change; false (nothing changed) when they are not both changes in place of the same
// notes.
bool fusionner(Modification& premiere, const Modification& suivante);

// An edit: its change, the notes selected after it (places in the list after: the selection
// given, where it is after the change, or the notes the edit made), or why nothing was done
// (French).
struct Edition {
    Modification m;
    std::vector<std::size_t> selection;
    std::string refus;
    bool ok() const { return refus.empty(); }
};

// Each edit over `notes` and the places `sel` of the notes selected (ascending, each once).
Edition ajouter(const std::vector<BookNote>& notes, int piste, long premier, long dernier,
                const ReglesEdition& r);
Edition supprimer(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel);
// Moved by `pas` punch steps in time and `pistes` tracks across (each note to the track that
// many tracks of other pitches away, taking its pitch).
Edition deplacer(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel, long pas,
                 int pistes, const ReglesEdition& r);
// The first (debut) or the last punch step of each note moved by `pas` steps (negative:
// earlier); a note made shorter than it can be is refused.
Edition changer_debut(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel,
                      long pas, const ReglesEdition& r);
Edition changer_fin(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel,
                    long pas, const ReglesEdition& r);
// Each note whose openings pass through step `au_pas` (first < au_pas <= last) cut there in
// two: the first to au_pas - 1, the second from au_pas.
Edition scinder(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel,
                long au_pas, const ReglesEdition& r);
// The notes of each track among `sel` made one, from the first step of the earliest to the last
// of the latest.
Edition joindre(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel,
                const ReglesEdition& r);

// A passage copied: notes and the step it starts at (the first punch of its earliest note).
struct Passage {
    std::vector<BookNote> notes;
    long debut = 0;
    long fin = 0; // the last punch of its latest note
    bool vide() const { return notes.empty(); }
};
Passage copier(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel);
// The passage put with its start at step `au_pas`, each note on its own track.
Edition coller(const std::vector<BookNote>& notes, const Passage& p, long au_pas,
               const ReglesEdition& r);
// `nombre` steps of silence put at step `au_pas`: every note from that step on moves later, a
// note under way there gets longer.
Edition inserer_temps(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel,
                      long au_pas, long nombre, const ReglesEdition& r);
// Steps au_pas to au_pas + nombre - 1 taken out: the notes inside go, those after move earlier,
// those across get shorter.
Edition retirer_temps(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel,
                      long au_pas, long nombre, const ReglesEdition& r);

// Steps of one beat for Shift+arrows at `temps_ms` of the piece: a quarter note at the tempo
// of the source tune there (the listing's tempo changes), at least one step; 10 steps for a
// book file, whose tempo is only its milliseconds.
long pas_d_un_temps(const ListingContents& c, double temps_ms, double duree_pas_ms);
inline constexpr long kPasParTempsDuLivre = 10;

} // namespace grivo::score
