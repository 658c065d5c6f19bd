#include "vision/cardboard.h"

#include "vision/profile.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace grivo::vision {

namespace {

// The least change of brightness between the cardboard and its background that is taken for
// an edge (log: 3 %).
constexpr double kMinContrast = 0.03;

constexpr const char* kAucunCarton =
    "Aucun carton trouvé : les deux bords du carton ne se détachent pas du fond de l'image";

struct Coarse {
    cv::Mat grey, valid;
    int factor = 1;
    double to_full(double x) const { return (x + 0.5) * factor - 0.5; }
};

Coarse coarse_copy(const Upright& u) {
    Coarse c;
    // About 700 columns: a tenth of a millimetre is not needed to find the cardboard.
    c.factor = std::max(1, u.grey.cols / 700);
    if (c.factor == 1) {
        c.grey = u.grey;
        c.valid = u.valid;
        return c;
    }
    const cv::Size size(u.grey.cols / c.factor, u.grey.rows / c.factor);
    cv::resize(u.grey, c.grey, size, 0, 0, cv::INTER_AREA);
    cv::Mat v;
    cv::resize(u.valid, v, size, 0, 0, cv::INTER_AREA);
    cv::compare(v, 254, c.valid, cv::CMP_GT);
    return c;
}

// A profile with its missing samples filled from the nearest one before (or after, at the
// start); the indices of the first and last samples present.
std::vector<double> filled(const std::vector<std::optional<double>>& v, int& first, int& last) {
    first = -1;
    last = -1;
    std::vector<double> out(v.size(), 0);
    for (std::size_t k = 0; k < v.size(); ++k)
        if (v[k]) {
            if (first < 0) first = static_cast<int>(k);
            last = static_cast<int>(k);
        }
    if (first < 0) return out;
    double held = *v[static_cast<std::size_t>(first)];
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (v[k]) held = *v[k];
        out[k] = held;
    }
    return out;
}

// The edge of one side along the rows of the full image: in bands of rows half a millimetre
// high, where the level crosses the middle between the background beside the edge and the
// cardboard just inside it. The edge is the line most bands agree on; a band where the
// cardboard is missing (torn away) or the crossing lies elsewhere is not straight.
Side refine_side(const Upright& u, double x_coarse, int dir, double k, double margin_mm, double top,
                 double bottom, double min_contrast) {
    Side side;
    const int band = std::max(1, static_cast<int>(std::lround(0.5 * k)));
    const int out0 = static_cast<int>(std::lround(x_coarse - dir * 3.0 * k));
    const int out1 = static_cast<int>(std::lround(x_coarse - dir * 1.0 * k));
    const int in0 = static_cast<int>(std::lround(x_coarse + dir * 0.25 * margin_mm * k));
    const int in1 = static_cast<int>(std::lround(x_coarse + dir * 0.75 * margin_mm * k));
    const int lo = std::min({out0, out1, in0, in1}), hi = std::max({out0, out1, in0, in1});
    if (lo < 0 || hi >= u.grey.cols) return side;
    std::vector<double> ys, xs;
    int bands = 0;
    std::vector<double> prof(static_cast<std::size_t>(hi - lo + 1));
    for (int y0 = static_cast<int>(std::ceil(top)); y0 + band <= static_cast<int>(bottom) + 1;
         y0 += band) {
        ++bands;
        bool whole = true;
        std::fill(prof.begin(), prof.end(), 0.0);
        for (int y = y0; y < y0 + band && whole; ++y) {
            const unsigned char* g = u.grey.ptr<unsigned char>(y);
            const unsigned char* v = u.valid.ptr<unsigned char>(y);
            for (int x = lo; x <= hi; ++x) {
                if (!v[x]) {
                    whole = false;
                    break;
                }
                prof[static_cast<std::size_t>(x - lo)] += g[x];
            }
        }
        if (!whole) continue;
        for (double& p : prof)
            p = log_level(p / band);
        auto level = [&](int a, int b) {
            if (a > b) std::swap(a, b);
            double s = 0;
            for (int x = a; x <= b; ++x)
                s += prof[static_cast<std::size_t>(x - lo)];
            return s / (b - a + 1);
        };
        const double outside = level(out0, out1), inside = level(in0, in1);
        if (std::abs(inside - outside) < min_contrast) continue;
        // The first crossing of the middle from outside, and the last one going the same way
        // within half a millimetre: a thin line along the edge is crossed twice.
        const double middle = (outside + inside) / 2;
        std::optional<double> first;
        double last = 0;
        const int span = std::max(1, static_cast<int>(std::lround(0.5 * k)));
        for (int x = out0; x != in1; x += dir) {
            const double a = prof[static_cast<std::size_t>(x - lo)];
            const double b = prof[static_cast<std::size_t>(x + dir - lo)];
            if ((a - middle) * (b - middle) > 0 || a == b) continue;
            if ((b - a > 0) != (inside - outside > 0)) continue;
            const double at = x + dir * (middle - a) / (b - a);
            if (!first)
                first = at;
            else if (std::abs(at - *first) > span)
                break;
            last = at;
        }
        if (first) {
            xs.push_back((*first + last) / 2);
            ys.push_back(y0 + (band - 1) / 2.0);
        }
    }
    if (bands == 0 || xs.empty()) return side;
    // The densest window of positions: the straight part of the edge.
    std::vector<double> sorted = xs;
    std::sort(sorted.begin(), sorted.end());
    const double tol = std::max(0.3 * k, 1.5);
    std::size_t best = 0, best_n = 0;
    for (std::size_t a = 0, b = 0; a < sorted.size(); ++a) {
        while (b < sorted.size() && sorted[b] <= sorted[a] + 2 * tol)
            ++b;
        if (b - a > best_n) {
            best_n = b - a;
            best = a;
        }
    }
    const double centre = sorted[best + best_n / 2];
    const double middle = (top + bottom) / 2;
    // A line through the bands near that place, least squares.
    double sy = 0, sx = 0, syy = 0, sxy = 0;
    int n = 0;
    for (std::size_t i = 0; i < xs.size(); ++i)
        if (std::abs(xs[i] - centre) <= tol) {
            const double y = ys[i] - middle;
            sy += y;
            sx += xs[i];
            syy += y * y;
            sxy += y * xs[i];
            ++n;
        }
    const double det = n * syy - sy * sy;
    side.slope = det > 1e-9 ? (n * sxy - sy * sx) / det : 0.0;
    side.x = (sx - side.slope * sy) / n;
    side.straight = static_cast<double>(n) / bands;
    side.found = side.straight >= 0.25;
    for (std::size_t i = 0; i < xs.size(); ++i)
        side.trace.push_back({xs[i], ys[i]});
    return side;
}

// The row where the cardboard begins (dir +1) or ends (dir -1), to a fraction of a row, from
// the rows of the full image near the coarse finding.
double refine_end(const Upright& u, const std::vector<int>& columns, double y_coarse, int dir,
                  double k, double min_contrast, int towards) {
    const int lo = std::max(0, static_cast<int>(std::floor(y_coarse - 3 * k)));
    const int hi = std::min(u.grey.rows - 1, static_cast<int>(std::ceil(y_coarse + 3 * k)));
    if (hi - lo < 8) return y_coarse;
    const cv::Mat g = u.grey.rowRange(lo, hi + 1), v = u.valid.rowRange(lo, hi + 1);
    // Only the columns inside the image over the whole window (a turned scan cuts some).
    std::vector<int> whole;
    for (int x : columns)
        if (cv::countNonZero(v.col(x)) == v.rows) whole.push_back(x);
    if (whole.empty()) return y_coarse;
    int first = 0, last = 0;
    const std::vector<double> prof = filled(row_medians(g, v, whole), first, last);
    if (first < 0) return y_coarse;
    const int w = std::max(1, static_cast<int>(std::lround(0.2 * k)));
    const int hold = std::max(2, static_cast<int>(std::lround(0.8 * k)));
    // From the cardboard's side outwards, as the coarse finding went: writing beyond the end
    // of a drawn page is not reached first.
    const int from = dir > 0 ? last : first, limit = dir > 0 ? first : last;
    // The window is too short to tell the grain from the steps in it: the coarse finding
    // has already told the step from the grain.
    const std::optional<Step> s =
        first_step(prof, from, limit, -dir, min_contrast, w, hold, false, towards);
    return s ? lo + s->at : y_coarse;
}

// One strip of the image seen as a profile: its valid samples from `from` on.
struct Strip {
    std::vector<double> profile; // log brightness
    int from = 0;                // index of profile[0] in the image
};

// The rows of the image in bands of `band`, each averaged into a profile across, over the
// longest stretch of columns where the whole band lies inside the image.
std::vector<Strip> row_strips(const cv::Mat& grey, const cv::Mat& valid, int band) {
    std::vector<Strip> out;
    std::vector<double> sum(static_cast<std::size_t>(grey.cols));
    std::vector<unsigned char> whole(static_cast<std::size_t>(grey.cols));
    for (int y0 = 0; y0 + band <= grey.rows; y0 += band) {
        std::fill(sum.begin(), sum.end(), 0.0);
        std::fill(whole.begin(), whole.end(), 1);
        for (int y = y0; y < y0 + band; ++y) {
            const unsigned char* g = grey.ptr<unsigned char>(y);
            const unsigned char* v = valid.ptr<unsigned char>(y);
            for (int x = 0; x < grey.cols; ++x) {
                sum[static_cast<std::size_t>(x)] += g[x];
                if (!v[x]) whole[static_cast<std::size_t>(x)] = 0;
            }
        }
        int best = 0, best_from = 0;
        for (int x = 0; x < grey.cols;) {
            if (!whole[static_cast<std::size_t>(x)]) {
                ++x;
                continue;
            }
            int e = x;
            while (e < grey.cols && whole[static_cast<std::size_t>(e)])
                ++e;
            if (e - x > best) {
                best = e - x;
                best_from = x;
            }
            x = e;
        }
        Strip st;
        st.from = best_from;
        for (int x = best_from; x < best_from + best; ++x)
            st.profile.push_back(log_level(sum[static_cast<std::size_t>(x)] / band));
        out.push_back(std::move(st));
    }
    return out;
}

// Groups of up to four neighbouring columns among `columns` (sorted), each averaged into a profile
// along the book over the longest stretch of rows where the whole group lies inside the image.
std::vector<Strip> column_strips(const cv::Mat& grey, const cv::Mat& valid,
                                 const std::vector<int>& columns) {
    std::vector<Strip> out;
    for (std::size_t a = 0; a < columns.size();) {
        std::size_t b = a + 1;
        while (b < columns.size() && b - a < 4 && columns[b] == columns[b - 1] + 1)
            ++b;
        int best = 0, best_from = 0;
        for (int y = 0; y < grey.rows;) {
            bool in = true;
            for (std::size_t i = a; i < b && in; ++i)
                in = valid.at<unsigned char>(y, columns[i]) != 0;
            if (!in) {
                ++y;
                continue;
            }
            int e = y;
            for (; e < grey.rows; ++e) {
                bool all = true;
                for (std::size_t i = a; i < b && all; ++i)
                    all = valid.at<unsigned char>(e, columns[i]) != 0;
                if (!all) break;
            }
            if (e - y > best) {
                best = e - y;
                best_from = y;
            }
            y = e;
        }
        Strip st;
        st.from = best_from;
        for (int y = best_from; y < best_from + best; ++y) {
            double sum = 0;
            for (std::size_t i = a; i < b; ++i)
                sum += grey.at<unsigned char>(y, columns[i]);
            st.profile.push_back(log_level(sum / static_cast<double>(b - a)));
        }
        out.push_back(std::move(st));
        a = b;
    }
    return out;
}

struct Vote {
    double at = 0; // where most strips see the step
    double before = 0, after = 0;
    double share = 0; // of the strips that see it there
};

// The first step of each strip going by `dir` from `from` (an index of the image; -1: the
// strip's own outer end) to `limit`, and the place most of them agree on within `tol`.
std::optional<Vote> vote(const std::vector<Strip>& strips, int from, int dir, int limit,
                         double min_jump, int w, int hold, double tol, int sign = 0) {
    struct Seen {
        double at, before, after;
    };
    std::vector<Seen> seen;
    for (const Strip& st : strips) {
        const int n = static_cast<int>(st.profile.size());
        if (n < 2 * (w + hold) + 2) continue;
        const int start = from < 0 ? (dir > 0 ? 0 : n - 1) : std::clamp(from - st.from, 0, n - 1);
        const int lim = std::clamp(limit - st.from, 0, n - 1);
        const std::optional<Step> s =
            first_step(st.profile, start, lim, dir, min_jump, w, hold, true, sign);
        if (s) seen.push_back({st.from + s->at, s->before, s->after});
    }
    if (seen.empty() || strips.empty()) return std::nullopt;
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.at < b.at; });
    std::size_t best = 0, best_n = 0;
    for (std::size_t a = 0, b = 0; a < seen.size(); ++a) {
        while (b < seen.size() && seen[b].at <= seen[a].at + 2 * tol)
            ++b;
        // Ties go to the place farthest along the way of the scan.
        if (b - a > best_n || (dir > 0 && b - a == best_n)) {
            best_n = b - a;
            best = a;
        }
    }
    std::vector<double> at, before, after;
    for (std::size_t i = best; i < best + best_n; ++i) {
        at.push_back(seen[i].at);
        before.push_back(seen[i].before);
        after.push_back(seen[i].after);
    }
    return Vote{median(at), median(before), median(after),
                static_cast<double>(best_n) / strips.size()};
}

// The line most of `points` (row, column) lie on within `tol` columns, its slope within
// `max_slope`; the share of the points on it and their first and last rows.
struct LineVote {
    EdgeLine line;
    double share = 0;
    double top = 0, bottom = 0;
};

std::optional<LineVote> line_vote(const std::vector<cv::Point2d>& points, std::size_t bands,
                                  double middle, double tol, double max_slope) {
    if (points.size() < 4) return std::nullopt;
    std::vector<double> at;
    std::size_t best_n = 0;
    double best_slope = 0, best_x = 0;
    const double step = std::max(1e-3, tol / 2 / std::max(1.0, points.back().y - points[0].y));
    for (double slope = -max_slope; slope <= max_slope + 1e-12; slope += step) {
        at.clear();
        for (const cv::Point2d& p : points)
            at.push_back(p.x - slope * (p.y - middle));
        std::sort(at.begin(), at.end());
        for (std::size_t a = 0, b = 0; a < at.size(); ++a) {
            while (b < at.size() && at[b] <= at[a] + 2 * tol)
                ++b;
            if (b - a > best_n || (b - a == best_n && std::abs(slope) < std::abs(best_slope))) {
                best_n = b - a;
                best_slope = slope;
                best_x = at[a + (b - a) / 2];
            }
        }
    }
    // The points near that line, least squares.
    LineVote v;
    v.line = {best_x, best_slope};
    for (int round = 0; round < 2; ++round) {
        double sy = 0, sx = 0, syy = 0, sxy = 0, top = 1e18, bottom = -1e18;
        int n = 0;
        for (const cv::Point2d& p : points)
            if (std::abs(p.x - v.line.at(p.y, middle)) <= tol) {
                const double y = p.y - middle;
                sy += y;
                sx += p.x;
                syy += y * y;
                sxy += y * p.x;
                top = std::min(top, p.y);
                bottom = std::max(bottom, p.y);
                ++n;
            }
        const double det = n * syy - sy * sy;
        if (n < 4 || det <= 1e-9) break;
        v.line.slope = (n * sxy - sy * sx) / det;
        v.line.x = (sx - v.line.slope * sy) / n;
        v.share = static_cast<double>(n) / static_cast<double>(bands);
        v.top = top;
        v.bottom = bottom;
    }
    if (v.share == 0) return std::nullopt;
    return v;
}

} // namespace

std::optional<EdgeLines> find_edge_lines(const Upright& u) {
    const Coarse c = coarse_copy(u);
    const int n = c.grey.cols;
    if (n < 40 || c.grey.rows < 40) return std::nullopt;
    const int w = std::max(2, n / 200), hold = std::max(3, n / 80);
    const double tol = std::max(2.0, n / 300.0);
    constexpr int kBand = 8;
    const std::vector<Strip> across = row_strips(c.grey, c.valid, kBand);
    std::vector<cv::Point2d> left, right;
    for (std::size_t i = 0; i < across.size(); ++i) {
        const Strip& st = across[i];
        const int m = static_cast<int>(st.profile.size());
        if (m < 2 * (w + hold) + 2) continue;
        const double y = static_cast<double>(i) * kBand + (kBand - 1) / 2.0;
        if (const auto s = first_step(st.profile, 0, std::clamp(n / 2 - st.from, 0, m - 1), +1,
                                      kMinContrast, w, hold))
            left.push_back({st.from + s->at, y});
        if (const auto s = first_step(st.profile, m - 1, std::clamp(n / 2 - st.from, 0, m - 1), -1,
                                      kMinContrast, w, hold))
            right.push_back({st.from + s->at, y});
    }
    const double middle = (c.grey.rows - 1) / 2.0;
    // A hand-held camera leans the edges by a few degrees each, the image by a few more.
    constexpr double kMaxSlope = 0.25;
    const auto l = line_vote(left, across.size(), middle, tol, kMaxSlope);
    const auto r = line_vote(right, across.size(), middle, tol, kMaxSlope);
    if (!l || !r || l->share < 0.15 || r->share < 0.15 || r->line.x - l->line.x < 20)
        return std::nullopt;
    auto full = [&](const LineVote& v) { return EdgeLine{c.to_full(v.line.x), v.line.slope}; };
    EdgeLines e;
    e.left = full(*l);
    e.right = full(*r);
    e.middle = c.to_full(middle);
    e.top = c.to_full(std::max(l->top, r->top) - kBand / 2.0);
    e.bottom = c.to_full(std::min(l->bottom, r->bottom) + kBand / 2.0);
    return e;
}

Cardboard find_cardboard(const Upright& u, const Instrument& in) {
    Cardboard card;
    const Coarse c = coarse_copy(u);
    const int n = c.grey.cols;
    if (n < 40 || c.grey.rows < 40) {
        card.refus = "Aucun carton trouvé : l'image est trop petite";
        return card;
    }
    // Across: in bands of rows, the first step from either side of the image.
    const int w = std::max(2, n / 200), hold = std::max(3, n / 80);
    const double tol = std::max(2.0, n / 300.0);
    const std::vector<Strip> across = row_strips(c.grey, c.valid, 8);
    const std::optional<Vote> l = vote(across, -1, +1, n / 2, kMinContrast, w, hold, tol);
    const std::optional<Vote> r = vote(across, -1, -1, n / 2, kMinContrast, w, hold, tol);
    if (!l || !r || l->share < 0.15 || r->share < 0.15 || r->at - l->at < 20) {
        card.refus = kAucunCarton;
        return card;
    }
    const ColumnLevels cols = column_levels(c.grey, c.valid, 0, c.grey.rows);
    card.background_log = (l->before + r->before) / 2;
    card.cardboard_log = (l->after + r->after) / 2;
    const double contrast =
        std::min(std::abs(l->after - l->before), std::abs(r->after - r->before));
    const double xl = c.to_full(l->at), xr = c.to_full(r->at);
    const double k = (xr - xl) / in.width_mm; // pixels per mm, from the width for now

    // The hole-free margins beside the edges: no hole, no writing of the drawn pages. The
    // cardboard's own level is read there, and where the book begins and ends.
    double nearest = in.width_mm, farthest = 0;
    for (double x : in.x_mm) {
        nearest = std::min(nearest, x);
        farthest = std::max(farthest, x);
    }
    const double margin_mm =
        std::max(0.5, std::min(nearest, in.width_mm - farthest) - in.punch_mm / 2);
    const double kc = k / c.factor; // coarse pixels per mm
    std::vector<int> plain;
    const double from = 0.4, to = margin_mm - 0.3; // mm in from each edge
    if (to > from) {
        for (int x = static_cast<int>(std::ceil(l->at + from * kc));
             x <= static_cast<int>(std::floor(l->at + to * kc)); ++x)
            plain.push_back(x);
        for (int x = static_cast<int>(std::ceil(r->at - to * kc));
             x <= static_cast<int>(std::floor(r->at - from * kc)); ++x)
            plain.push_back(x);
    }
    if (plain.size() < 4) {
        // Margins too narrow: the columns whose brightness varies least along the book.
        std::vector<std::pair<double, int>> spread;
        const int a = static_cast<int>(std::ceil(l->at)) + w, b = static_cast<int>(r->at) - w;
        for (int x = a; x <= b; ++x)
            if (cols.count[static_cast<std::size_t>(x)] > c.grey.rows / 2)
                spread.push_back(
                    {cols.p90[static_cast<std::size_t>(x)] - cols.p10[static_cast<std::size_t>(x)],
                     x});
        std::sort(spread.begin(), spread.end());
        spread.resize(std::max<std::size_t>(3, spread.size() * 3 / 10));
        plain.clear();
        for (const auto& [sp, x] : spread)
            plain.push_back(x);
    }
    plain.erase(std::remove_if(plain.begin(), plain.end(), [n](int x) { return x < 0 || x >= n; }),
                plain.end());
    std::sort(plain.begin(), plain.end());
    plain.erase(std::unique(plain.begin(), plain.end()), plain.end());
    if (plain.empty()) {
        card.refus = kAucunCarton;
        return card;
    }

    // Along the book: where the plain columns stop being cardboard, seen from each end.
    const std::vector<Strip> along = column_strips(c.grey, c.valid, plain);
    int first = c.grey.rows, last = -1;
    for (const Strip& st : along)
        if (!st.profile.empty()) {
            first = std::min(first, st.from);
            last = std::max(last, st.from + static_cast<int>(st.profile.size()) - 1);
        }
    if (last - first < 20) {
        card.refus = kAucunCarton;
        return card;
    }
    const int mid = (first + last) / 2;
    // From the middle outwards: what lies beyond the cardboard's ends (a page's writing) is
    // not seen before them.
    // The level beyond an end is read over 6 mm, so that a stain in a margin is no end.
    const int aw = std::max(2, static_cast<int>(std::lround(0.5 * kc)));
    const int ahold = std::max(hold, static_cast<int>(std::lround(6 * kc)));
    // Only a step towards the background's level beside the cardboard ends it: a darker band
    // across a light cardboard on a white lid (a printed page's shared band) does not.
    const int towards = card.background_log > card.cardboard_log ? +1 : -1;
    std::optional<Vote> t = vote(along, mid, -1, first, contrast / 2, aw, ahold, tol, towards);
    std::optional<Vote> e = vote(along, mid, +1, last, contrast / 2, aw, ahold, tol, towards);
    if (t && t->share < 0.3) t.reset();
    if (e && e->share < 0.3) e.reset();
    std::vector<int> plain_full;
    for (int x : plain)
        for (int k2 = 0; k2 < c.factor; ++k2)
            plain_full.push_back(x * c.factor + k2);
    card.start_seen = t.has_value();
    card.end_seen = e.has_value();
    card.top = t ? refine_end(u, plain_full, c.to_full(t->at), +1, k, contrast / 2, towards)
                 : c.to_full(first) - (c.factor - 1) / 2.0;
    card.bottom = e ? refine_end(u, plain_full, c.to_full(e->at), -1, k, contrast / 2, towards)
                    : c.to_full(last) + (c.factor - 1) / 2.0;
    if (!t) { // the first rows where most plain columns are inside the image
        for (int y = 0; y < u.grey.rows; ++y) {
            int inside = 0;
            for (int x : plain_full)
                inside += u.valid.at<unsigned char>(y, x) != 0;
            if (inside * 2 >= static_cast<int>(plain_full.size())) {
                card.top = y;
                break;
            }
        }
    }
    if (!e) {
        for (int y = u.grey.rows - 1; y >= 0; --y) {
            int inside = 0;
            for (int x : plain_full)
                inside += u.valid.at<unsigned char>(y, x) != 0;
            if (inside * 2 >= static_cast<int>(plain_full.size())) {
                card.bottom = y;
                break;
            }
        }
    }
    if (card.bottom - card.top < 10 * k) {
        card.refus = "Aucun carton trouvé : le carton vu mesure moins d'un centimètre";
        return card;
    }

    card.left = refine_side(u, xl, +1, k, margin_mm, card.top, card.bottom, contrast / 2);
    card.right = refine_side(u, xr, -1, k, margin_mm, card.top, card.bottom, contrast / 2);
    if (!card.left.found && !card.right.found) {
        card.refus = "Aucun carton trouvé : ni l'un ni l'autre bord du carton n'est droit";
        return card;
    }
    if (!card.left.found) card.left.x = xl;
    if (!card.right.found) card.right.x = xr;
    card.scale = (card.right.x - card.left.x) / in.width_mm;
    return card;
}

} // namespace grivo::vision
