#pragma once
// A note made from where its openings lie on the cardboard (a book read from a scan): the
// punch steps of its openings give the span the planner cuts again.

#include "score/book_notes.h"
#include "score/note_holes.h"

#include <utility>
#include <vector>

namespace grivo::score {

// First and last punch step of one opening (a hole, or a slot).
using StepOpening = std::pair<long, long>;

// The note `number` whose openings on its track are `openings` (in order along the track, at
// least one): its span and its length in whole steps, such that the planner cuts those
// openings again. With bridges, where the note starts and ends within their steps decides
// where its bridges fall: the place within the first step that gives the openings in the
// fewest holes, the nearest to the step itself among those. With the finger, the finger is part of
// the last opening; an opening shorter than the finger keeps the finger's length.
BookNote note_on_steps(int number, const std::vector<StepOpening>& openings, const NoteGeometry& g);

// The openings the planner cuts for a note of span `n`: its holes, those that touch or overlap
// (no more than a punch apart) made one.
std::vector<StepOpening> openings_of_span(const NoteSpan& n, const NoteGeometry& g);

} // namespace grivo::score
