#pragma once
// The notes arranged for the organ before they are planned: what a book maker does by hand in a
// sequencer before every book. Each choice is one function over the notes already read (no new
// read of the file), applied in this order by `arranger`:
//
// 1. Percussion ("Sans percussion"): the notes of channel 10 leave the melody. A drum note the
//    instrument maps (its [percussion], General MIDI note = index of a scale track) is put on
//    that track's note and stays there whatever the pitch choices below do; the others are left
//    out.
// 2. Transposition: the whole tune's, then each part's own, added to every note not put on a
//    drum's track (a note moved out of 0..127 gets no entry).
// 3. "Replier les octaves": a note whose pitch no track plays, inside or outside the compass of
//    the scale, moves by whole octaves to the nearest pitch of its name that a track plays; of
//    two as near, the one nearer the middle of the compass, then the lower. A note whose name
//    no track plays stays outside.
// 4. Unisons: notes of one pitch on a track (from two parts or one) whose first punch falls on
//    the same punch step are one note, from the earliest start to the latest end: one opening,
//    never merged. A later start that overlaps is a repeated note (5).
// 5. "Séparer les notes répétées": of two notes of one pitch on a track, each against the note
//    before it that reaches farthest, when the cardboard between their openings is narrower
//    than the key that reads it (touching openings included), the earlier one is shortened by
//    whole punch steps so that the cardboard is at least the key's width and never less than
//    the minimum bridge; when the key's width cannot be reached, as far as it can go if that
//    leaves at least the minimum bridge. A note is never shortened below one punch (its last
//    punch at its first): a pair that cannot get the minimum bridge is left as it is, and when
//    its openings touch it stays merged and its later note is marked inseparable.
// 6. "Élargir les ponts": a thin bridge between two notes (score/book_checks.h) is widened to
//    the minimum bridge by shortening the earlier note, with the same limit.
//
// The cardboard between two openings and when they merge are the rules of
// score/touching_openings.h.

#include "score/book_checks.h"
#include "score/book_notes.h"
#include "score/conversion_choices.h"

#include <array>
#include <vector>

namespace grivo::score {

// What the instrument and the machine give the arrangement.
struct ContexteArrangement {
    // The MIDI number of each track of the instrument, 1 to Int(Val(NBTouches)); -1 for a track
    // that plays no note (not a whole number from 1 to 127).
    std::vector<int> pistes;
    double pas_perfo_mm = 0; // Val(NbpasY) x Val(PasmotY)
    double Poincon = 0;      // mm
    double duree_pas_ms = 0; // ms of music per punch step
};

// From settings that refus_conversion accepts.
ContexteArrangement contexte_arrangement(const ConversionSettings& s);

// A track plays this note.
bool a_une_piste(const ContexteArrangement& c, int note);

void arranger_percussion(std::vector<BookNote>& notes, const std::map<int, int>& carte,
                         const ContexteArrangement& c);
void transposer(std::vector<BookNote>& notes, int transposition,
                const std::vector<PartTransposition>& parties);
void replier_octaves(std::vector<BookNote>& notes, const ContexteArrangement& c);
void joindre_unissons(std::vector<BookNote>& notes, const ContexteArrangement& c);
// The pairs left merged (their later notes marked inseparable).
int separer_repetees(std::vector<BookNote>& notes, double largeur_touche_mm, double pont_min_mm,
                     const ContexteArrangement& c);
void elargir_ponts(std::vector<BookNote>& notes, double pont_min_mm, const ContexteArrangement& c);

// The steps of the arrangement, in their order; the transposition (2) is always applied.
enum class Etape { Aucune, Percussion, Transposition, Octaves, Unissons, Repetees, Ponts };
inline constexpr int kEtapes = 7;

// The choices applied to `notes` (those of the parts chosen), up to `jusqu_a`.
void arranger(std::vector<BookNote>& notes, const ConversionChoices& choix,
              const ContexteArrangement& c, Etape jusqu_a = Etape::Ponts);

// The checks' counts of the notes as a plan would give them: after each step of `choix`, from
// the plan without any choice of the arrangement (the parts and the whole tune's transposition
// only) to the whole arrangement. A step not chosen leaves the counts of the step before.
std::array<Decompte, kEtapes> decomptes_des_etapes(const std::vector<ListedNote>& notes,
                                                   const ConversionChoices& choix,
                                                   const NoteGeometry& g,
                                                   const ContexteArrangement& c,
                                                   const CheckSettings& checks);

// The whole tune's transposition of the automatic arrangement: after its percussion and the
// parts' own transpositions, the one from -24 to +24 that leaves the fewest notes outside the
// scale once the octaves are folded, then the smallest shift, then the lower one.
int transposition_automatique(const std::vector<ListedNote>& notes, const ConversionChoices& choix,
                              const ContexteArrangement& c);

// The automatic arrangement of `choix`: percussion out, octaves folded, unisons joined, repeated
// notes separated, bridges widened, with the map and the values `valeurs` gives, and the
// transposition above unless `garder_transposition`.
ConversionChoices arrangement_automatique(const std::vector<ListedNote>& notes,
                                          ConversionChoices choix, const Arrangement& valeurs,
                                          const ContexteArrangement& c,
                                          bool garder_transposition = false);

} // namespace grivo::score
