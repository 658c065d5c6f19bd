#pragma once
// The image turned so that the start of the book is up, then straightened so that the book runs
// straight down its columns, with the way back to the pixels of the image as stored: a turn for
// a flat scan, a projection correction for a photo.

#include "vision/reading.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace grivo::vision {

struct Upright {
    cv::Mat grey;          // the straightened image
    cv::Mat valid;         // 255 where a pixel comes from inside the image, 0 in the corners added
    cv::Matx33d to_turned; // a point of the frame to the turned image (homogeneous)
    cv::Matx33d to_source; // a point of the frame to the image as stored
    double angle_deg = 0;  // the slant straightened, in the turned image
    // A fold bowed towards the lens seen larger across: column x of row y of `grey` is column
    // about + (x - about) spreads[y] of the frame. None when empty.
    std::vector<double> spreads;
    double about = 0;

    ImagePoint source(double x, double y) const {
        if (spreads.empty()) return apply(to_source, x, y);
        const auto r = static_cast<std::size_t>(
            std::clamp(std::lround(y), 0L, static_cast<long>(spreads.size()) - 1));
        return apply(to_source, about + (x - about) * spreads[r], y);
    }
    static ImagePoint apply(const cv::Matx33d& m, double x, double y) {
        const double w = m(2, 0) * x + m(2, 1) * y + m(2, 2);
        return {(m(0, 0) * x + m(0, 1) * y + m(0, 2)) / w,
                (m(1, 0) * x + m(1, 1) * y + m(1, 2)) / w};
    }
};

// The image as stored turned so that the start of the book is up (a quarter turn, a half turn
// or none), and the matrix from the turned image back to the one stored.
cv::Mat turn(const cv::Mat& grey, Sens sens, cv::Matx23d& to_source);

// The slant of the long lines along the book (the cardboard's edges, the rows of holes) in a
// turned image, in degrees, within +-6: positive when they lean right going down.
double slant_deg(const cv::Mat& turned);

// The turned image straightened by `angle_deg`; `turned_to_source` maps it to the image stored.
Upright straighten(const cv::Mat& turned, const cv::Matx23d& turned_to_source, double angle_deg);

// The turned image seen through `to_turned` (a point of the new image to the turned one, a
// projection), `size` pixels.
Upright warped(const cv::Mat& turned, const cv::Matx23d& turned_to_source,
               const cv::Matx33d& to_turned, cv::Size size);

// The turned image seen through `u`'s frame, each row's columns spread by `spreads` about
// column `about`.
Upright spread_out(const cv::Mat& turned, const Upright& u, std::vector<double> spreads,
                   double about);

} // namespace grivo::vision
