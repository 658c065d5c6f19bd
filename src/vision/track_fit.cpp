#include "vision/track_fit.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace grivo::vision {

namespace {

struct Hypothesis : TrackFit {
    int inliers = 0;
};

// How well the centres of the holes fall on the tracks for a = a0, b = b0, refined by least
// squares on the holes near a track when there are enough of them.
Hypothesis fit(const std::vector<double>& centres, const Instrument& in, double a0, double b0,
               bool refine) {
    Hypothesis h;
    h.a = a0;
    h.b = b0;
    for (int round = 0; round < (refine ? 3 : 1); ++round) {
        double s1 = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        double lo = in.width_mm, hi = 0;
        h.inliers = 0;
        for (double c : centres) {
            const int j = nearest_track(in, h.x_mm_of(c));
            const double xj = in.x_mm[static_cast<std::size_t>(j)];
            if (std::abs(c - (h.a + h.b * xj)) > kOffAxis * in.pitch_mm * std::abs(h.b)) continue;
            ++h.inliers;
            s1 += 1;
            sx += xj;
            sy += c;
            sxx += xj * xj;
            sxy += xj * c;
            lo = std::min(lo, xj);
            hi = std::max(hi, xj);
        }
        if (!refine || h.inliers < 8 || hi - lo < 0.3 * in.width_mm) break;
        const double det = s1 * sxx - sx * sx;
        if (det <= 0) break;
        h.b = (s1 * sxy - sx * sy) / det;
        h.a = (sy - h.b * sx) / s1;
    }
    return h;
}

// Mean square distance in mm of the holes to their tracks, of the edges found to where the
// fit puts them, and a price for each hole off every track.
double cost_of(const Hypothesis& h, const std::vector<double>& centres, const Instrument& in,
               const Cardboard& card, bool mirrored) {
    double sum = 0;
    int near = 0;
    for (double c : centres) {
        const int j = nearest_track(in, h.x_mm_of(c));
        const double d = (c - h.column_of(in.x_mm[static_cast<std::size_t>(j)])) / std::abs(h.b);
        if (std::abs(d) <= kOffAxis * in.pitch_mm) {
            sum += d * d;
            ++near;
        }
    }
    const double off = centres.empty() ? 0 : 1.0 - static_cast<double>(near) / centres.size();
    double cost = (near ? sum / near : 0) + off * std::pow(in.pitch_mm * kOffAxis, 2);
    const Side& ref = mirrored ? card.right : card.left;
    const Side& far = mirrored ? card.left : card.right;
    double edges = 0;
    int n = 0;
    if (trusted(ref)) {
        edges += std::pow((h.column_of(0) - ref.x) / h.b, 2);
        ++n;
    }
    if (trusted(far)) {
        edges += std::pow((h.column_of(in.width_mm) - far.x) / h.b, 2);
        ++n;
    }
    return cost + (n ? 0.25 * edges / n : 0);
}

// How well the centres fall on the tracks, each hole counting for more the nearer its track's
// axis (within `tol` pixels): a scale that puts holes on the next track over scores less.
double closeness(const std::vector<double>& centres, const Instrument& in, double a, double b,
                 double tol) {
    double score = 0;
    for (double c : centres) {
        const int j = nearest_track(in, (c - a) / b);
        const double d = (c - (a + b * in.x_mm[static_cast<std::size_t>(j)])) / tol;
        if (std::abs(d) < 1) score += 1 - d * d;
    }
    return score;
}

} // namespace

int nearest_track(const Instrument& in, double x_mm) {
    int best = 0;
    for (std::size_t j = 1; j < in.x_mm.size(); ++j)
        if (std::abs(in.x_mm[j] - x_mm) < std::abs(in.x_mm[static_cast<std::size_t>(best)] - x_mm))
            best = static_cast<int>(j);
    return best; // index from 0
}

TrackFit fit_tracks(const std::vector<double>& centres, const Instrument& in, const Cardboard& card,
                    bool mirrored) {
    const double k = card.scale;
    const double sign = mirrored ? -1 : 1;
    const Side& ref = mirrored ? card.right : card.left;
    const Side& far = mirrored ? card.left : card.right;
    Hypothesis h;
    if (trusted(ref) && trusted(far)) {
        h = fit(centres, in, ref.x, sign * k, true);
    } else {
        const bool by_ref = ref.straight >= far.straight;
        const Side& good = by_ref ? ref : far;
        const double good_mm = by_ref ? 0 : in.width_mm;
        const double tol = 0.15 * in.pitch_mm * k;
        double best_f = 1, top = -1;
        for (double f = 0.85; f <= 1.15 + 1e-9; f += 0.001) {
            const double b = sign * k * f;
            const double score = closeness(centres, in, good.x - b * good_mm, b, tol);
            if (score > top + 1e-9 ||
                (score > top - 1e-9 && std::abs(f - 1) < std::abs(best_f - 1))) {
                top = std::max(top, score);
                best_f = f;
            }
        }
        const double b = sign * k * best_f;
        h = fit(centres, in, good.x - b * good_mm, b, true);
    }
    h.cost = cost_of(h, centres, in, card, mirrored);
    return h;
}

AcrossBend across_bend(const std::vector<double>& centres, const Instrument& in,
                       const Cardboard& card, bool mirrored) {
    AcrossBend out;
    const Side& ref = mirrored ? card.right : card.left;
    const Side& far = mirrored ? card.left : card.right;
    if (!trusted(ref) || !trusted(far) || centres.size() < 8) return out;
    const double w = in.width_mm;
    const double tol = 0.15 * in.pitch_mm * card.scale;
    auto b_of = [&](double c) { return (far.x * (1 + c * w) - ref.x) / w; };
    // The bend that puts the centres nearest their tracks, each counting for more the nearer
    // (a tilt of the camera of 15 degrees spaces the tracks up to a tenth closer on one side).
    auto score = [&](double c) {
        const double a = ref.x, b = b_of(c);
        double sum = 0;
        for (double x : centres) {
            const int j = nearest_track(in, (x - a) / (b - c * x));
            const double xj = in.x_mm[static_cast<std::size_t>(j)];
            const double d = (x - (a + b * xj) / (1 + c * xj)) / tol;
            if (std::abs(d) < 1) sum += 1 - d * d;
        }
        return sum;
    };
    double best = 0, top = score(0);
    for (double cw = -0.25; cw <= 0.25 + 1e-9; cw += 0.0025) {
        const double s = score(cw / w);
        if (s > top + 1e-9) {
            top = s;
            best = cw / w;
        }
    }
    // Then least squares on the centres near their tracks and the two edges:
    // x = a + b X - c X x.
    double a = ref.x, b = b_of(best), c = best, spread = 0;
    for (int round = 0; round < 2; ++round) {
        cv::Matx33d m = cv::Matx33d::zeros();
        cv::Vec3d v(0, 0, 0);
        std::vector<std::pair<double, double>> near; // (X, column)
        for (double x : centres) {
            const int j = nearest_track(in, (x - a) / (b - c * x));
            const double xj = in.x_mm[static_cast<std::size_t>(j)];
            if (std::abs(x - (a + b * xj) / (1 + c * xj)) <= kOffAxis * in.pitch_mm * card.scale)
                near.push_back({xj, x});
        }
        if (near.size() < 8) return out;
        auto add = [&](double X, double x, double weight) {
            const cv::Vec3d row(1, X, -X * x);
            m += weight * row * row.t();
            v += weight * x * row;
        };
        for (const auto& [X, x] : near)
            add(X, x, 1);
        add(0, ref.x, 4);
        add(w, far.x, 4);
        if (!(std::abs(cv::determinant(m)) > 0)) return out;
        const cv::Vec3d abc = m.solve(v, cv::DECOMP_LU);
        a = abc[0];
        b = abc[1];
        c = abc[2];
        // How far the centres scatter about the fit, and so how well c is known.
        double sum = 0;
        for (const auto& [X, x] : near)
            sum += std::pow(x - (a + b * X) / (1 + c * X), 2);
        spread = std::sqrt(sum / static_cast<double>(near.size() - 3) * m.inv()(2, 2));
    }
    // A bend the scatter of the centres could make is none: a flat scan keeps its even tracks;
    // nor is one no camera tilted by less than 20 degrees could draw.
    if (std::abs(c) < 4 * spread || std::abs(c * w) > 0.3) return out;
    out.a = a;
    out.b = b;
    out.c = c;
    return out;
}

} // namespace grivo::vision
