#pragma once
// The cardboard in a straightened image: its two edges along the book (each a line, straight
// or torn), the rows where it begins and ends, and the columns of plain cardboard between the
// tracks, where the light on the cardboard itself can be read.

#include "vision/instrument.h"
#include "vision/upright.h"

#include <opencv2/core.hpp>

#include <optional>
#include <string>
#include <vector>

namespace grivo::vision {

struct Side {
    double x = 0;                   // where the edge crosses the middle row of the cardboard
    double slope = 0;               // its drift in pixels per row
    double straight = 0;            // share of the rows where the edge lies on that line
    bool found = false;             // false: torn along nearly all its length
    std::vector<cv::Point2d> trace; // where each band of rows sees it (column, row)
    double at(double y, double middle) const { return x + slope * (y - middle); }
};

struct Cardboard {
    std::string refus; // French: no cardboard found
    bool ok() const { return refus.empty(); }

    Side left, right;
    double top = 0, bottom = 0; // the first and last rows of cardboard (fractions of a row)
    bool start_seen = false;    // the cardboard begins inside the image
    bool end_seen = false;      // and ends inside it
    double scale = 0;           // pixels per mm from the width, when both edges are found
    double background_log = 0;  // the background's level beside the cardboard (log)
    double cardboard_log = 0;   // the cardboard's own
    double middle() const { return (top + bottom) / 2; }
};

// The share of the length an edge must be straight along for its place to give the scale.
inline constexpr double kTrustedEdge = 0.6;
inline bool trusted(const Side& s) {
    return s.found && s.straight >= kTrustedEdge;
}

// Finds the cardboard for `instrument` in the straightened image `u`.
Cardboard find_cardboard(const Upright& u, const Instrument& instrument);

// A line of an image along the book: x = x + slope (y - middle).
struct EdgeLine {
    double x = 0, slope = 0;
    double at(double y, double middle) const { return x + slope * (y - middle); }
};

// The cardboard's two edges as lines, each with its own slant (a photo's projection draws
// them converging): in bands of rows, the first lasting change of brightness from either side
// of the image, and the line most bands agree on, the rows where they see it.
struct EdgeLines {
    EdgeLine left, right;
    double middle = 0;          // the row the lines are written about
    double top = 0, bottom = 0; // the first and last rows of the bands on both lines
};
std::optional<EdgeLines> find_edge_lines(const Upright& u);

} // namespace grivo::vision
