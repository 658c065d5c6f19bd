#pragma once
// The holes of a cardboard found in a straightened image: the light on the cardboard read
// between the tracks, the holes told from it whichever way they show (darker or lighter), the
// scale across fitted to the tracks (and whether the image shows the back of the cardboard),
// then each track read along the book into openings; what is not clearly a hole on a track is
// kept apart as doubtful.

#include "vision/cardboard.h"
#include "vision/instrument.h"
#include "vision/reading.h"
#include "vision/track_fit.h"
#include "vision/upright.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace grivo::vision {

// Across the cardboard: a track x_mm from the reference edge lies at column a + b x_mm (b is
// negative when the image shows the back of the cardboard). Along it: row `top` + y_mm |b|.
struct Across {
    double a = 0, b = 0;
    double top = 0;
    double column(double x_mm) const { return a + b * x_mm; }
    double x_mm(double column) const { return (column - a) / b; }
    double row(double y_mm) const { return top + y_mm * std::abs(b); }
    double y_mm(double row) const { return (row - top) / std::abs(b); }
};

// One shape found, in mm of the cardboard: across from the reference edge, along from the top
// of the cardboard seen.
struct Shape {
    int track = 0;             // the track it is read on, or the nearest one
    double x_mm = 0, w_mm = 0; // centre and extent across
    double y0_mm = 0, y1_mm = 0;
    bool cut = false; // it reaches where the image stops showing the cardboard
    bool cut_start = false, cut_end = false; // there, at its near end or its far end
    bool width_known = true;    // false: joined across to a neighbour, its width not seen
    Doute doute = Doute::Forme; // for a doubtful one
};

struct HoleFinding {
    Across across;
    AcrossBend bend; // the tracks' spacing as a camera looking from one side draws it
    bool mirrored = false, mirror_known = true, light = false;
    std::vector<Shape> openings; // by track, then along the book
    std::vector<Shape> doubtful;
    std::vector<double> folds_mm; // lines across, along the book
    // By track: from where to where along the book (mm) the image shows it; (0, -1) nowhere.
    std::vector<std::pair<double, double>> shown;
    std::vector<std::string> remarks;
};

HoleFinding find_holes(const Upright& u, const Cardboard& card, const Instrument& in);

} // namespace grivo::vision
