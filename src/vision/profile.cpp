#include "vision/profile.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace grivo::vision {

namespace {

constexpr double kLeastGreys = 2.5;

const std::array<double, 256>& log_table() {
    static const std::array<double, 256> t = [] {
        std::array<double, 256> a{};
        for (int k = 0; k < 256; ++k)
            a[static_cast<std::size_t>(k)] = std::log(1.0 + k);
        return a;
    }();
    return t;
}

// The value below which `share` of the counts of a 256-bin histogram lie.
int percentile(const std::array<int, 256>& hist, int total, double share) {
    const double target = share * total;
    int sum = 0;
    for (int k = 0; k < 256; ++k) {
        sum += hist[static_cast<std::size_t>(k)];
        if (sum > target) return k;
    }
    return 255;
}

} // namespace

double log_level(double grey) {
    return std::log(1.0 + grey);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

ColumnLevels column_levels(const cv::Mat& grey, const cv::Mat& valid, int row0, int row1) {
    const int cols = grey.cols;
    std::vector<std::array<int, 256>> hist(static_cast<std::size_t>(cols));
    for (auto& h : hist)
        h.fill(0);
    std::vector<int> count(static_cast<std::size_t>(cols), 0);
    row0 = std::max(0, row0);
    row1 = std::min(grey.rows, row1);
    for (int y = row0; y < row1; ++y) {
        const unsigned char* g = grey.ptr<unsigned char>(y);
        const unsigned char* v = valid.ptr<unsigned char>(y);
        for (int x = 0; x < cols; ++x)
            if (v[x]) {
                ++hist[static_cast<std::size_t>(x)][g[x]];
                ++count[static_cast<std::size_t>(x)];
            }
    }
    const auto& lt = log_table();
    ColumnLevels out;
    out.count = count;
    for (int x = 0; x < cols; ++x) {
        const auto& h = hist[static_cast<std::size_t>(x)];
        const int n = count[static_cast<std::size_t>(x)];
        if (n == 0) {
            out.p10.push_back(0);
            out.p50.push_back(0);
            out.p90.push_back(0);
            continue;
        }
        out.p10.push_back(lt[static_cast<std::size_t>(percentile(h, n, 0.1))]);
        out.p50.push_back(lt[static_cast<std::size_t>(percentile(h, n, 0.5))]);
        out.p90.push_back(lt[static_cast<std::size_t>(percentile(h, n, 0.9))]);
    }
    return out;
}

std::vector<std::optional<double>> row_medians(const cv::Mat& grey, const cv::Mat& valid,
                                               const std::vector<int>& columns) {
    std::vector<std::optional<double>> out(static_cast<std::size_t>(grey.rows));
    const auto& lt = log_table();
    std::vector<double> values;
    for (int y = 0; y < grey.rows; ++y) {
        const unsigned char* g = grey.ptr<unsigned char>(y);
        const unsigned char* v = valid.ptr<unsigned char>(y);
        values.clear();
        for (int x : columns)
            if (v[x]) values.push_back(lt[g[x]]);
        if (values.size() * 2 >= columns.size() && !values.empty())
            out[static_cast<std::size_t>(y)] = median(values);
    }
    return out;
}

double at_fraction(const std::vector<double>& v, double at) {
    if (v.empty()) return 0;
    if (at <= 0) return v.front();
    const double last = static_cast<double>(v.size() - 1);
    if (at >= last) return v.back();
    const auto k = static_cast<std::size_t>(at);
    const double f = at - static_cast<double>(k);
    return v[k] * (1 - f) + v[k + 1] * f;
}

std::optional<Step> first_step(const std::vector<double>& profile, int from, int limit, int dir,
                               double min_jump, int w, int hold, bool above_grain, int sign) {
    const int n = static_cast<int>(profile.size());
    auto inside = [n](int k) { return k >= 0 && k < n; };
    // The level over [a, b] in any order, clamped to the profile: its median, so that a thin
    // line inside the stretch does not move it.
    std::vector<double> held;
    auto mean = [&](int a, int b) {
        if (a > b) std::swap(a, b);
        a = std::max(a, 0);
        b = std::min(b, n - 1);
        if (b < a) return 0.0;
        held.assign(profile.begin() + a, profile.begin() + b + 1);
        return median(held);
    };
    // The first crossing of `middle` going by dir from `a` to `b`, to a fraction of a sample.
    auto crossing = [&](int a, int b, double middle) -> std::optional<double> {
        for (int k = a; k != b; k += dir) {
            if (!inside(k) || !inside(k + dir)) continue;
            const double u = profile[static_cast<std::size_t>(k)];
            const double v = profile[static_cast<std::size_t>(k + dir)];
            if ((u - middle) * (v - middle) <= 0 && u != v) return k + dir * (middle - u) / (v - u);
        }
        return std::nullopt;
    };
    // How far apart two levels read over `hold` samples may fall by the grain of the profile
    // alone, from the spread of the samples on either side.
    std::vector<double> spread;
    auto grain = [&](int a, int b, double level) {
        if (a > b) std::swap(a, b);
        a = std::max(a, 0);
        b = std::min(b, n - 1);
        spread.clear();
        for (int k = a; k <= b; ++k)
            spread.push_back(std::abs(profile[static_cast<std::size_t>(k)] - level));
        return 1.4826 * median(spread);
    };
    // A change of level: at least `min_jump`, and more than the image's own steps of grey (on a
    // dark background one level up is already 3 %).
    auto jump = [&](const Step& s) {
        return std::abs(s.after - s.before) >= min_jump &&
               std::abs(std::exp(s.after) - std::exp(s.before)) >= kLeastGreys;
    };
    for (int x = from; dir > 0 ? x < limit : x > limit; x += dir) {
        const int back = x - dir * (w + hold), ahead = x + dir * (w + hold);
        if (!inside(back) || !inside(ahead)) continue;
        Step s{static_cast<double>(x), mean(back, x - dir * w), mean(x + dir * w, ahead)};
        if (!jump(s)) continue;
        if (above_grain) {
            const double gb = grain(back, x - dir * w, s.before);
            const double ga = grain(x + dir * w, ahead, s.after);
            const double apart = 1.25 * std::sqrt((gb * gb + ga * ga) / (hold + 1));
            if (std::abs(s.after - s.before) < 6 * apart) continue;
        }
        if (sign != 0 && (s.after - s.before > 0) != (sign > 0)) continue;
        // The step seen first from its edge: centre on its crossing and read its levels again.
        std::optional<double> c = crossing(x - dir * w, ahead, (s.before + s.after) / 2);
        for (int round = 0; round < 2 && c; ++round) {
            const int at = static_cast<int>(std::lround(*c));
            s.before = mean(at - dir * (w + hold), at - dir * w);
            s.after = mean(at + dir * w, at + dir * (w + hold));
            const std::optional<double> again =
                crossing(at - dir * w, at + dir * w, (s.before + s.after) / 2);
            if (again) c = again;
        }
        // Read where it is, the step must still be one: a stain passing through one window
        // made the first difference, not a change of level.
        if (!jump(s)) continue;
        if (sign != 0 && (s.after - s.before > 0) != (sign > 0)) continue;
        // Light fading across a smooth background (a photo lit from one side) is no step:
        // the level drifts the same way within both windows by a quarter of the change or more.
        {
            const int at = c ? static_cast<int>(std::lround(*c)) : x;
            const int half = std::max(1, hold / 2);
            const double jump = s.after - s.before;
            const double back_drift = mean(at - dir * (w + half), at - dir * w) -
                                      mean(at - dir * (w + hold), at - dir * (w + half));
            const double ahead_drift = mean(at + dir * (w + half), at + dir * (w + hold)) -
                                       mean(at + dir * w, at + dir * (w + half));
            if (back_drift * jump > jump * jump / 4 && ahead_drift * jump > jump * jump / 4)
                continue;
        }
        s.at = c ? *c : x;
        // A thin line along the edge (its shadow, a drawn outline) is crossed twice: the edge
        // is its middle, between the first crossing and the last one before the level holds.
        if (c) {
            const double middle = (s.before + s.after) / 2;
            const int from_k = static_cast<int>(std::floor(*c));
            double last = *c;
            for (int k = from_k; k != from_k + dir * (w + 1); k += dir) {
                if (!inside(k) || !inside(k + dir)) break;
                const double a = profile[static_cast<std::size_t>(k)];
                const double b = profile[static_cast<std::size_t>(k + dir)];
                if ((a - middle) * (b - middle) <= 0 && a != b &&
                    (b - a > 0) == (s.after - s.before > 0))
                    last = k + dir * (middle - a) / (b - a);
            }
            s.at = (*c + last) / 2;
        }
        return s;
    }
    return std::nullopt;
}

} // namespace grivo::vision
