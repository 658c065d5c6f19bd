#pragma once
// Profiles of an image along its rows or columns, with the steps that tell the cardboard from
// the background: levels are read in the logarithm of the brightness, so that light falling
// unevenly on the scan changes them by a sum, not by a factor.

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace grivo::vision {

struct ColumnLevels {
    std::vector<double> p10, p50, p90; // log brightness percentiles of each column
    std::vector<int> count;            // valid pixels counted
};

// Percentiles of each column over rows [row0, row1), valid pixels only.
ColumnLevels column_levels(const cv::Mat& grey, const cv::Mat& valid, int row0, int row1);

// The median of each row over the columns listed, valid pixels only; rows with fewer than half
// of them valid are nullopt.
std::vector<std::optional<double>> row_medians(const cv::Mat& grey, const cv::Mat& valid,
                                               const std::vector<int>& columns);

double log_level(double grey); // log(1 + grey)

double median(std::vector<double> v);

struct Step {
    double at = 0;                // where the profile crosses the middle of the two levels
    double before = 0, after = 0; // the levels on either side, in the way of the scan
};

// The first step in `profile` from `from` going by `dir` (+1 or -1) and before `limit`: the
// level over `hold` samples just past `w` samples ahead differs by at least `min_jump` from the
// level over `hold` samples just past `w` samples behind (the medians of those samples). Each
// level is read where it is, so a brightness that drifts slowly across the image does not
// make or hide a step; a thin line between two equal levels is none; nor is a difference that
// the grain of the samples on either side could make (within six times its spread for two
// such levels), unless `above_grain` is false. A `sign` (+1 or -1) takes only the steps whose level
// after less the level before has that sign.
std::optional<Step> first_step(const std::vector<double>& profile, int from, int limit, int dir,
                               double min_jump, int w, int hold, bool above_grain = true,
                               int sign = 0);

// Linear interpolation of `v` at fractional index `at` (clamped to the ends).
double at_fraction(const std::vector<double>& v, double at);

} // namespace grivo::vision
