#pragma once
// The part of a straightened image that shows the cardboard, a little inside its edges, and
// the cardboard's own brightness over it, read where no hole can be.

#include "vision/cardboard.h"
#include "vision/upright.h"

#include <opencv2/core.hpp>

#include <vector>

namespace grivo::vision {

struct CardboardArea {
    int y0 = 0, y1 = -1;     // rows of the cardboard
    std::vector<int> x0, x1; // by row: its columns, a little inside the edges
    cv::Mat mask;            // 255 inside and in the image
    bool has(int y, int x) const { return mask.at<unsigned char>(y, x) != 0; }
};

// The cardboard between its edges and its ends, `inset` pixels inside the edges.
CardboardArea area_of(const Upright& u, const Cardboard& card, double inset);

// The cardboard's own brightness everywhere, from the pixels of `plain` (cardboard where no
// hole can be): medians of cells of `cell` pixels, cells without such pixels taken from their
// neighbours, then smoothed out to every pixel. Empty when `plain` holds no pixel.
cv::Mat cardboard_level(const cv::Mat& grey, const cv::Mat& plain, int cell);

} // namespace grivo::vision
