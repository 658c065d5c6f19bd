/*
 * Turns the found cardboard into a per-pixel mask, and estimates the brightness of bare cardboard
 * at every pixel from those marked plain. The second part works on a grid of square cells: each
 * takes a median, cells without one are filled from others, and the grid is then enlarged to the
 * image's size. The two parts share no state; a mask reaches the level estimate only through the
 * caller.
 */
#include "vision/cardboard_area.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace grivo::vision {

CardboardArea area_of(const Upright& u, const Cardboard& card, double inset) {
    CardboardArea in;
    in.y0 = std::max(0, static_cast<int>(std::ceil(card.top)));
    in.y1 = std::min(u.grey.rows - 1, static_cast<int>(std::floor(card.bottom)));
    in.mask = cv::Mat::zeros(u.grey.size(), CV_8U);
    const double mid = card.middle();
    for (int y = in.y0; y <= in.y1; ++y) {
        const int a = std::max(0, static_cast<int>(std::ceil(card.left.at(y, mid) + inset)));
        const int b =
            std::min(u.grey.cols - 1, static_cast<int>(std::floor(card.right.at(y, mid) - inset)));
        // Pushed even when b < a, so that entry y - y0 stays the one for row y; such a row is
        // empty in the mask.
        in.x0.push_back(a);
        in.x1.push_back(b);
        if (b >= a) {
            // A header onto the mask's own pixels: copyTo finds the size and type already right
            // and writes through it, leaving out pixels that are not valid.
            const cv::Mat row = in.mask.row(y).colRange(a, b + 1);
            u.valid.row(y).colRange(a, b + 1).copyTo(row);
        }
    }
    return in;
}

namespace {

// The cells' levels spread to every pixel of an image of `size`.
cv::Mat smoothed(const cv::Mat& grid, int cell, cv::Size size) {
    cv::Mat level;
    // Enlarged by exactly `cell` and then cropped, so the cells stay in register when the size is
    // no multiple: 100 columns with cells of 32 give 128, cut to 100.
    cv::resize(grid, level, cv::Size(grid.cols * cell, grid.rows * cell), 0, 0, cv::INTER_LINEAR);
    return level(cv::Rect(0, 0, size.width, size.height)).clone();
}

} // namespace

// Returns an empty matrix when no cell holds 16 plain pixels, so callers must test for that.
cv::Mat cardboard_level(const cv::Mat& grey, const cv::Mat& plain, int cell) {
    const int gw = (grey.cols + cell - 1) / cell, gh = (grey.rows + cell - 1) / cell;
    cv::Mat grid(gh, gw, CV_32F, cv::Scalar(0));
    std::vector<unsigned char> have(static_cast<std::size_t>(gw * gh), 0);
    std::array<int, 256> hist{};
    for (int gy = 0; gy < gh; ++gy)
        for (int gx = 0; gx < gw; ++gx) {
            hist.fill(0);
            int n = 0;
            for (int y = gy * cell; y < std::min(grey.rows, (gy + 1) * cell); ++y) {
                const unsigned char* g = grey.ptr<unsigned char>(y);
                const unsigned char* p = plain.ptr<unsigned char>(y);
                for (int x = gx * cell; x < std::min(grey.cols, (gx + 1) * cell); ++x)
                    if (p[x]) {
                        ++hist[g[x]];
                        ++n;
                    }
            }
            if (n < 16) continue;
            // The median by running count: with n = 17 it stops at the level holding the ninth
            // pixel. The floor of 1 keeps the level above zero, also after the averaging below.
            int sum = 0, k = 0;
            while (k < 255 && (sum += hist[static_cast<std::size_t>(k)]) <= n / 2)
                ++k;
            grid.at<float>(gy, gx) = static_cast<float>(std::max(k, 1));
            have[static_cast<std::size_t>(gy * gw + gx)] = 1;
        }
    bool any = false;
    for (unsigned char h : have)
        any = any || h;
    if (!any) return {};
    // Cells without a level take the mean of their neighbours that have one, ring by ring
    // (`rounds` rings at most); false when some are left.
    auto rings = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            bool missing = false;
            // Marked in a copy, so a cell filled in this round does not feed its neighbours until
            // the next.
            std::vector<unsigned char> next = have;
            for (int gy = 0; gy < gh; ++gy)
                for (int gx = 0; gx < gw; ++gx) {
                    if (have[static_cast<std::size_t>(gy * gw + gx)]) continue;
                    double s = 0;
                    int n = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int y = gy + dy, x = gx + dx;
                            if (y < 0 || x < 0 || y >= gh || x >= gw) continue;
                            if (!have[static_cast<std::size_t>(y * gw + x)]) continue;
                            s += grid.at<float>(y, x);
                            ++n;
                        }
                    if (n == 0) {
                        missing = true;
                        continue;
                    }
                    grid.at<float>(gy, gx) = static_cast<float>(s / n);
                    next[static_cast<std::size_t>(gy * gw + gx)] = 1;
                }
            have = std::move(next);
            if (!missing) return true;
        }
        return false;
    };
    // One ring from the cells read; then the cells farther from them, between two with a level
    // in the same row, take the level between them in proportion (light falling from one side
    // changes smoothly across); then the rest, ring by ring.
    if (rings(1)) return smoothed(grid, cell, grey.size());
    for (int gy = 0; gy < gh; ++gy) {
        int last = -1;
        for (int gx = 0; gx < gw; ++gx) {
            if (!have[static_cast<std::size_t>(gy * gw + gx)]) continue;
            if (last >= 0 && gx - last > 1) {
                const double a = grid.at<float>(gy, last);
                const double b = grid.at<float>(gy, gx);
                // With 100 in cell 2 and 130 in cell 5, cells 3 and 4 get 110 and 120. Cells
                // outside the outermost levels of a row are left to the rings.
                for (int k = last + 1; k < gx; ++k) {
                    const double t = static_cast<double>(k - last) / (gx - last);
                    grid.at<float>(gy, k) = static_cast<float>(a + (b - a) * t);
                    have[static_cast<std::size_t>(gy * gw + k)] = 1;
                }
            }
            last = gx;
        }
    }
    // At least one cell has a level and none is farther from it than the grid's longer side, so
    // this fills everything and the result needs no check.
    rings(std::max(gw, gh));
    return smoothed(grid, cell, grey.size());
}

} // namespace grivo::vision
