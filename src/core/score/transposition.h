#pragma once
// How well a tune fits the instrument's scale when moved by some semitones: for each
// transposition, the notes the scale lacks and the notes merged, computed from the notes of the
// listing and their holes, without converting the tune again for each one.
//
// For a transposition t, note n of the listing becomes n + t. Then:
//
// - Outside the scale: the notes whose n + t is no note number of Note(1) to Note(NBTouches) (as
//   numbers, the conversion's scale check), or leaves 0..127 (such a note gets no entry).
// - Merged: on each track j of the instrument (1 to Int(Val(NBTouches)), as the run counts
//   them), take the holes of the notes it plays, those with n + t = Val(Note(j)): the "NOTE"
//   entries the conversion gives each note (one hole or slot; with bridges the row of a long
//   note), each from its position to its end, both whole punch steps as the punch list writes
//   them. The punches of one track make one opening wherever they touch, as the book view joins
//   them: every punch of a hole touches the next, and two holes join when the checks would call
//   their notes merged (score/touching_openings.h): with `last` the last punch before the later
//   hole and `first` its first punch, (first - last) x pas_perfo_mm - Val(Poincon) is at most
//   1e-9 mm (holes that overlap leave no cardboard at all). Notes whose holes share an opening
//   sound as one: the notes merged on a track are its notes less its groups of notes joined
//   through shared openings (three repeated notes cut as one slot are two notes merged; the holes
//   of one bridged note that join one another merge nothing). The count of the tune is the sum
//   over the tracks.
//
// The holes of a note do not move with the transposition, and every note of one number lands on
// the same tracks: the merges of each note number are counted once, and each transposition only
// adds up counts.

#include "score/conversion.h"
#include "score/tracks_and_channels.h"

#include <array>
#include <string>
#include <vector>

namespace grivo::score {

struct TranspositionFit {
    int transposition = 0; // semitones
    int hors_gamme = 0;    // notes outside the scale
    int fusionnees = 0;    // notes merged
    bool operator==(const TranspositionFit&) const = default;
};

// What the counts of every transposition are made of.
struct TranspositionBasis {
    std::string refus;             // why the settings give no plan (French); empty when they do
    std::array<int, 128> notes{};  // notes of each number
    std::array<int, 128> merged{}; // notes merged among the notes of each number on one track
    std::vector<double> scale;     // Val(Note(i)) for the scale check
    std::vector<double> tracks;    // Val(Note(j)) of the tracks that punch
};

// From the notes taken (notes_choisies) and the settings of the conversion.
TranspositionBasis base_des_transpositions(const std::vector<ListedNote>& notes,
                                           const ConversionSettings& s, char decimal_separator);

// The counts for one transposition.
TranspositionFit ajustement(const TranspositionBasis& basis, int transposition);

// The transpositions from `lowest` to `highest`, best first: fewest notes outside the scale,
// then fewest notes merged, then the smallest shift, then the lower one.
std::vector<TranspositionFit> table_des_transpositions(const TranspositionBasis& basis,
                                                       int lowest = -24, int highest = 24);

// The same table for the notes of the listing (contenu_du_listing) with the parts and the
// arrangement of `choix`: without arrangement the table above; with one, each transposition
// applied with the whole arrangement, and its notes outside the scale and merged counted by the
// checks. `refus` tells why the settings give no plan (nothing then).
std::vector<TranspositionFit> table_des_transpositions(const std::vector<ListedNote>& notes,
                                                       const ConversionChoices& choix,
                                                       const ConversionSettings& s,
                                                       char decimal_separator, std::string& refus);

} // namespace grivo::score
