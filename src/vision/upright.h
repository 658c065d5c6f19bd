#pragma once
// The image turned so that the start of the book is up, then straightened so that the book runs
// straight down its columns, with the way back to the pixels of the image as stored.

#include "vision/reading.h"

#include <opencv2/core.hpp>

namespace grivo::vision {

struct Upright {
    cv::Mat grey;          // the straightened image
    cv::Mat valid;         // 255 where a pixel comes from inside the image, 0 in the corners added
    cv::Matx23d to_source; // a point of `grey` to the image as stored
    double angle_deg = 0;  // the slant straightened, in the turned image

    ImagePoint source(double x, double y) const {
        return {to_source(0, 0) * x + to_source(0, 1) * y + to_source(0, 2),
                to_source(1, 0) * x + to_source(1, 1) * y + to_source(1, 2)};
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

} // namespace grivo::vision
