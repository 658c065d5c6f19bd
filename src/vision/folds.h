#pragma once
// Lines across the cardboard (its folds): rows where the plain cardboard is darker, or lighter,
// than just above and below it, on both halves of the cardboard.

#include "vision/cardboard.h"
#include "vision/cardboard_area.h"
#include "vision/holes.h"
#include "vision/instrument.h"
#include "vision/upright.h"

#include <opencv2/core.hpp>

#include <vector>

namespace grivo::vision {

// The folds along the book (mm), read on the columns of `plain_col` that the holes' `mask`
// leaves bare; none within two punches of an end of the cardboard seen in the image.
std::vector<double> find_folds(const Upright& u, const Cardboard& card, const Instrument& in,
                               const CardboardArea& inside, const cv::Mat& mask,
                               const cv::Mat& level, const std::vector<unsigned char>& plain_col,
                               const Across& A);

} // namespace grivo::vision
