#include "vision/folds.h"

#include "vision/profile.h"

#include <algorithm>
#include <cmath>

namespace grivo::vision {

namespace {

constexpr double kFoldShare = 0.25; // of the plain cardboard across: a line there is a fold

} // namespace

std::vector<double> find_folds(const Upright& u, const Cardboard& card, const Instrument& in,
                               const CardboardArea& inside, const cv::Mat& mask,
                               const cv::Mat& level, const std::vector<unsigned char>& plain_col,
                               const Across& A) {
    std::vector<double> folds;
    const int rows = inside.y1 - inside.y0 + 1;
    const double kk = std::abs(A.b);
    // Lines across: rows where most of the plain cardboard is darker, or lighter, than just
    // above and below.
    std::vector<int> bare;
    for (int x = 0; x < u.grey.cols; ++x) {
        if (!plain_col[static_cast<std::size_t>(x)]) continue;
        int hits = 0, n = 0;
        for (int y = inside.y0; y <= inside.y1; ++y) {
            n += inside.has(y, x);
            hits += mask.at<unsigned char>(y, x) != 0;
        }
        if (n > rows / 2 && hits * 100 < n) bare.push_back(x);
    }
    const int d = std::max(2, static_cast<int>(std::lround(0.6 * kk)));
    if (bare.size() >= 8) {
        std::vector<double> dark_share(static_cast<std::size_t>(std::max(0, rows)), 0);
        std::vector<double> light_share(dark_share.size(), 0);
        // Darker than both rows d above and below, or lighter than both: a thin line there;
        // one edge of a broad band is neither. Read on groups of four plain columns, so that
        // the grain of the scan weighs half as much.
        std::vector<std::vector<int>> groups;
        for (int x : bare) {
            if (groups.empty() || groups.back().size() == 4 || x != groups.back().back() + 1)
                groups.push_back({});
            groups.back().push_back(x);
        }
        auto ridge = [&](int y, const std::vector<int>& g, bool dark_line) {
            double c = 0, a = 0, b = 0, l = 0;
            for (int x : g) {
                c += u.grey.at<unsigned char>(y, x);
                a += u.grey.at<unsigned char>(y - d, x);
                b += u.grey.at<unsigned char>(y + d, x);
                l += level.at<float>(y, x);
            }
            return (dark_line ? c - std::min(a, b) : c - std::max(a, b)) / l;
        };
        auto usable = [&](int y, const std::vector<int>& g) {
            for (int x : g)
                if (!inside.has(y - d, x) || !inside.has(y + d, x) || !inside.has(y, x))
                    return false;
            return true;
        };
        std::vector<double> a;
        for (int y = inside.y0 + d; y <= inside.y1 - d; y += 2)
            for (std::size_t i = 0; i < groups.size(); i += 2)
                if (usable(y, groups[i])) a.push_back(std::abs(ridge(y, groups[i], true)));
        const double tau = std::max(0.05, 5 * 1.4826 * median(a));
        // A fold crosses the whole cardboard: the line must be seen on both halves (a torn
        // edge's bites are on one side only).
        const double centre_col = (card.left.x + card.right.x) / 2;
        for (int y = inside.y0 + d; y <= inside.y1 - d; ++y) {
            int n[2] = {0, 0}, dk[2] = {0, 0}, lt[2] = {0, 0};
            for (const std::vector<int>& g : groups) {
                if (!usable(y, g)) continue;
                const int half = g.front() < centre_col ? 0 : 1;
                ++n[half];
                dk[half] += ridge(y, g, true) < -tau;
                lt[half] += ridge(y, g, false) > tau;
            }
            if (n[0] == 0 || n[1] == 0) continue;
            const auto r = static_cast<std::size_t>(y - inside.y0);
            dark_share[r] =
                std::min(static_cast<double>(dk[0]) / n[0], static_cast<double>(dk[1]) / n[1]);
            light_share[r] =
                std::min(static_cast<double>(lt[0]) / n[0], static_cast<double>(lt[1]) / n[1]);
        }
        const double end_margin = 2 * in.punch_mm * kk;
        for (const auto* share : {&dark_share, &light_share}) {
            for (int y = 0; y < rows;) {
                if ((*share)[static_cast<std::size_t>(y)] < kFoldShare) {
                    ++y;
                    continue;
                }
                double sw = 0, sy = 0;
                int e = y;
                while (e < rows && (*share)[static_cast<std::size_t>(e)] >= kFoldShare) {
                    sw += (*share)[static_cast<std::size_t>(e)];
                    sy += (*share)[static_cast<std::size_t>(e)] * (inside.y0 + e);
                    ++e;
                }
                const double at = sy / sw;
                const bool near_end = (card.start_seen && at - card.top < end_margin) ||
                                      (card.end_seen && card.bottom - at < end_margin);
                if (!near_end) folds.push_back(A.y_mm(at));
                y = e;
            }
        }
        std::sort(folds.begin(), folds.end());
    }
    return folds;
}

} // namespace grivo::vision
