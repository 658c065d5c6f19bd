#pragma once
// When two openings of one track make one: the cardboard left between a punch and the next one
// along the track, and how close they may come before no cardboard is left. The checks (notes
// merged), the transposition table and the book geometry join openings by this one rule.

namespace grivo::score {

// mm: openings this close still make one (whole steps times a step length that binary floating
// point does not hold exactly leave a few ulps where the punches really touch).
inline constexpr double kTouch = 1e-9;

// Cardboard in mm between the openings of a note whose last punch is at step `last` and a
// later note whose first punch is at step `first` (0 or less: merged).
inline double pont_entre_notes_mm(long last, long first, double pas_perfo_mm, double Poincon) {
    return static_cast<double>(first - last) * pas_perfo_mm - Poincon;
}

// No cardboard left between the two: the organ reads one long note.
inline bool notes_fusionnees(long last, long first, double pas_perfo_mm, double Poincon) {
    return pont_entre_notes_mm(last, first, pas_perfo_mm, Poincon) <= kTouch;
}

} // namespace grivo::score
