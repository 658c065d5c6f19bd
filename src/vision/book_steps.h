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
// grid of the punch steps as a whole. A photo straightened from its projection leaves the
// stretch known only to a few percent and the rows across leaning a little (a shear): both are
// fitted the same way, on a wider search, for the photo to be seen again without them.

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
    // Where the grid wanders from that one shift along the book (a fold bowed towards a
    // camera): the steps to add to it at places in mm measured, by place; none when it keeps
    // to its shift.
    std::vector<std::pair<double, double>> drift;
    double drift_at(double y_mm) const;
};

// The enlargement, stretch (within 0.6 %) and shift that best bring the openings to whole
// punch steps; the drift, when the openings' places wander from that grid by more than
// 0.3 step along the book, followed from the start of the book.
StepGrid step_grid(const std::vector<MeasuredOpening>& openings, const Instrument& in);

// What a photo's projection leaves along the book once its edges stand upright and its tracks
// are evenly spaced: the true mm along the book at y mm measured and x mm across are
// stretch y + shear x. Within 4 % of what the single holes' shape tells, and 6 %.
struct RowFit {
    double stretch = 1, shear = 0;
};
RowFit photo_rows(const std::vector<MeasuredOpening>& openings, const Instrument& in);

// A fold bowed towards the lens is seen larger where it rises, about the point of the
// cardboard beneath the lens: the place y mm along is seen at about + (y - about) (1 + g),
// g the growth of the cardboard's width there.
struct Bow {
    std::vector<std::pair<double, double>> growth; // (mm along as seen, g), by place
    double about = 0;                              // mm along
    double growth_at(double y_mm) const;
    double true_mm(double y_mm) const; // the place seen at y_mm
};

// The point beneath the lens (mm along, from `from` to `to`) that brings the openings, their
// places set right by `bow` about it, best onto the grid of punch steps.
double bow_about(const std::vector<MeasuredOpening>& openings, Bow bow, const Instrument& in,
                 double from, double to);

struct StepSpan {
    long first = 0, last = 0;
};

// The first and last punch steps of an opening from y0 to y1 mm on that grid.
StepSpan steps_of(double y0_mm, double y1_mm, const StepGrid& grid, const Instrument& in);

// The punch step, with its fraction, whose punch is centred y mm along on that grid.
double step_at(double y_mm, const StepGrid& grid, const Instrument& in);

struct BookOfOpenings {
    std::vector<NoteRead> notes; // by first step, then track
    long punches = 0;            // the holes the run punches for them
};

// The openings as the planner's book: each a note on its track, then the notes that the
// bridge rule of the book's geometry joins (openings of a track whose punches lie no farther
// apart than the bridge period) made one note.
BookOfOpenings book_of(const std::vector<OpeningRead>& openings, const Instrument& in);

} // namespace grivo::vision
