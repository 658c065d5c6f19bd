#pragma once
// What the reader knows of a book before it looks at it: the instrument's scale across the
// cardboard and the punch steps along it, from the settings of a parameter set, as the book's
// own geometry places them (tracks at Val(Position(j)) x Val(Text11) mm from the edge, the
// cardboard as wide as the book view draws it, punch steps of Val(NbpasY) x Val(PasmotY) mm).

#include "score/book_geometry.h"
#include "score/conversion.h"

#include <string>
#include <vector>

namespace grivo::vision {

struct Instrument {
    std::string refus; // French, why these settings cannot read a book; empty when they can
    bool ok() const { return refus.empty(); }

    score::BookSettings settings; // as the fields hold them
    score::BookGeometry empty;    // the geometry of a book without holes: tracks, p, h, width

    double pas_mm = 0;        // pas_perfo_mm
    double punch_mm = 0;      // Val(Poincon): the square the punch cuts
    double width_mm = 0;      // of the cardboard, as the book view draws it
    double pitch_mm = 0;      // the smallest distance between two tracks
    std::vector<double> x_mm; // track j (1..) at x_mm[j - 1] from the reference edge
    int p = 0, h = 0;         // punch length in punch steps, and p / 2 halves to even

    // The tracks' places seen from the other edge are the same places: a mirrored image of
    // this scale cannot be told from an upright one.
    bool symmetric = false;
};

Instrument instrument_from(const score::FieldText& field);

} // namespace grivo::vision
