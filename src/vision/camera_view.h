#pragma once
// The projection of a photo taken by hand: the cardboard's two edges are straight lines that
// the camera draws converging, and the tracks between them closer together on the far side.
// The image is seen again through the projection that stands the edges upright and parallel
// (the right angles kept at the middle of the cardboard), then through the one that spaces the
// tracks evenly; what is left along the book (a stretch and a shear of the rows) is for the
// grid of punch steps to fit.

#include "vision/book_steps.h"
#include "vision/cardboard.h"
#include "vision/holes.h"
#include "vision/instrument.h"
#include "vision/upright.h"

#include <opencv2/core.hpp>

#include <optional>

namespace grivo::vision {

// A new frame of an image: a point of the new image to the old one, and the new image's size.
struct Reframe {
    cv::Matx33d to_old;
    cv::Size size;
};

// The frame where the edges `left` and `right` of an image of `old_size` stand upright and
// parallel, the cardboard seen from `top` to `bottom` with a border of background on each side;
// nullopt when no projection of a camera could draw them so (they cross on the image).
std::optional<Reframe> edges_upright(cv::Size old_size, const EdgeLine& left, const EdgeLine& right,
                                     double middle, double top, double bottom);

// The frame where tracks at columns (a + b X) / (1 + c X) of an image of `old_size` (X mm from
// the reference edge) lie at even columns a + b' X, the same at both edges, the rows' scale kept
// at the column of the middle of the cardboard and at row `middle`.
Reframe tracks_even(cv::Size old_size, double a, double b, double c, double width_mm,
                    double middle);

// The frame where the rows of an image whose tracks lie at `across` stand at their true places
// along the book: the true mm along at y mm measured and x mm across are stretch y + shear x
// (rows from `across.top`, unchanged there at the reference edge).
Reframe rows_true(cv::Size old_size, const Across& across, double stretch, double shear);

// How far (mm) the projection c puts a track between the edges off the even spacing at most.
double across_bend_mm(double c, double width_mm);

struct Framed {
    Upright u;
    Cardboard card;
};

// The cardboard of a photo framed with its edges upright and parallel: the edges found as
// lines in `first` (the turned image straightened), the image seen through the projection
// that stands them so, then refined on the edges found there.
std::optional<Framed> frame_photo(const cv::Mat& turned, const cv::Matx23d& turned_to_source,
                                  const Upright& first, const Instrument& in);

// A fold bowed towards the lens (or away from it): the width between the edges growing and
// shrinking again along the book, smoothly, both edges moving apart at once (a torn edge moves
// one). The point of the cardboard beneath the lens, about which it is seen larger: its column
// from the edges, its place along the book for the openings to tell.
struct BowSeen {
    std::vector<double> rows, growth; // by row of the image: the width's growth there
    double about_column = 0;
    Bow along(const Across& across) const;             // in mm along, through `across`
    std::vector<double> spreads(int image_rows) const; // 1 + growth, at every row
};

// The bow of `card`'s edges; nullopt when the width keeps within 0.3 mm.
std::optional<BowSeen> bow_of(const Cardboard& card);

// True when both edges of `card` are straight and the lines they draw converge by more than
// the scan of a flat cardboard could: a photo's projection.
bool edges_converge(const Cardboard& card);

// The fewest pixels per mm of the stored image anywhere on the cardboard, for an upright image
// at `scale` pixels per mm.
double least_scale(const Upright& u, const Cardboard& card, double scale);

} // namespace grivo::vision
