#pragma once
// Openings measured in millimetres along the book brought to punch steps, and joined into the
// notes the planner would cut them from. Plain numbers: no image here.
//
// The punch of Y counter s is a square of Val(Poincon) mm centred (s - h + p / 2) x pas mm
// along the book, so an opening from its first punch F to its last L spans
//     (F - h + p / 2) x pas - Poincon / 2   to   (L - h + p / 2) x pas + Poincon / 2.
// What a scan shows is that span enlarged by wear, by the blur of the scan and by where the
// holes are told from the cardboard, shifted by where the book begins in the image and
// stretched by the scanner's own step along the book: one enlargement, one shift and one
// stretch for the whole image, fitted on all the openings together, bring each opening to the
// grid of the punch steps as a whole.

#include "vision/instrument.h"
#include "vision/reading.h"

#include <vector>

namespace grivo::vision {

struct MeasuredOpening {
    int track = 0;
    double y0_mm = 0, y1_mm = 0; // along the book, from where the book begins in the image
    double w_mm = 0;             // across: the punch's width enlarged as its length is
    bool cut = false;            // not seen whole: it does not enter the fit
};

struct StepGrid {
    double enlargement = 0; // punch steps the openings seem longer than their punches cut
    double stretch = 1;     // true mm along the book for one mm measured
    double shift = 0;       // of the grid, in punch steps (within half a step)
};

// The enlargement, stretch and shift that best bring the openings to whole punch steps.
StepGrid step_grid(const std::vector<MeasuredOpening>& openings, const Instrument& in);

struct StepSpan {
    long first = 0, last = 0;
};

// The first and last punch steps of an opening from y0 to y1 mm on that grid.
StepSpan steps_of(double y0_mm, double y1_mm, const StepGrid& grid, const Instrument& in);

struct BookOfOpenings {
    std::vector<NoteRead> notes; // by first step, then track
    long punches = 0;            // the holes the run punches for them
};

// The openings as the planner's book: each a note on its track, then the notes that the
// bridge rule of the book's geometry joins (openings of a track whose punches lie no farther
// apart than the bridge period) made one note.
BookOfOpenings book_of(const std::vector<OpeningRead>& openings, const Instrument& in);

} // namespace grivo::vision
