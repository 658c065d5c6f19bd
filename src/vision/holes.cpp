#include "vision/holes.h"

#include "vision/profile.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace grivo::vision {

namespace {

// Shares of the punch that tell a hole from what is not one.
constexpr double kCore = 0.3;        // half the width across read on a track's axis
constexpr double kDust = 0.55;       // shorter than this along the book: dust, a stain
constexpr double kShort = 0.8;       // shorter than this: doubtful
constexpr double kNarrow = 0.6;      // narrower across than this: doubtful
constexpr double kOffAxis = 0.25;    // of the track pitch: farther off its axis, between tracks
constexpr double kWear = 0.3;        // a hole worn larger by this much still is that hole
constexpr double kStainArea = 0.5;   // of a punch's square: a shape no opening explains
constexpr double kFoldShare = 0.25;  // of the plain cardboard across: a line there is a fold
constexpr double kTrustedEdge = 0.6; // share of the length an edge must be straight along

// An edge straight along most of the length: its place can be trusted for the scale.
bool trusted(const Side& s) {
    return s.found && s.straight >= kTrustedEdge;
}

struct Inside {
    int y0 = 0, y1 = -1;     // rows of the cardboard
    std::vector<int> x0, x1; // by row: its columns, a little inside the edges
    cv::Mat mask;            // 255 inside and in the image
    bool has(int y, int x) const { return mask.at<unsigned char>(y, x) != 0; }
};

Inside inside_of(const Upright& u, const Cardboard& card, double inset) {
    Inside in;
    in.y0 = std::max(0, static_cast<int>(std::ceil(card.top)));
    in.y1 = std::min(u.grey.rows - 1, static_cast<int>(std::floor(card.bottom)));
    in.mask = cv::Mat::zeros(u.grey.size(), CV_8U);
    const double mid = card.middle();
    for (int y = in.y0; y <= in.y1; ++y) {
        const int a = std::max(0, static_cast<int>(std::ceil(card.left.at(y, mid) + inset)));
        const int b =
            std::min(u.grey.cols - 1, static_cast<int>(std::floor(card.right.at(y, mid) - inset)));
        in.x0.push_back(a);
        in.x1.push_back(b);
        if (b >= a) {
            const cv::Mat row = in.mask.row(y).colRange(a, b + 1);
            u.valid.row(y).colRange(a, b + 1).copyTo(row);
        }
    }
    return in;
}

// The cardboard's own brightness everywhere, from the pixels of `plain` (cardboard where no
// hole can be): medians of cells of `cell` pixels, cells without such pixels taken from their
// neighbours, then smoothed out to every pixel.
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
    // Cells without a level take the mean of their neighbours that have one, ring by ring.
    for (bool missing = true; missing;) {
        missing = false;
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
    }
    cv::Mat level;
    cv::resize(grid, level, cv::Size(gw * cell, gh * cell), 0, 0, cv::INTER_LINEAR);
    return level(cv::Rect(0, 0, grey.cols, grey.rows)).clone();
}

// Counts of brightness ratios to the cardboard's level, by hundredths from 0 to 4.
struct Ratios {
    std::array<double, 400> bins{};
    double total = 0;
    void add(double r) {
        const int k = std::clamp(static_cast<int>(r * 100), 0, 399);
        bins[static_cast<std::size_t>(k)] += 1;
        total += 1;
    }
    double quantile(double q, int from = 0, int to = 400) const {
        double n = 0;
        for (int k = from; k < to; ++k)
            n += bins[static_cast<std::size_t>(k)];
        double s = 0;
        for (int k = from; k < to; ++k) {
            s += bins[static_cast<std::size_t>(k)];
            if (s > q * n) return (k + 0.5) / 100;
        }
        return (to - 0.5) / 100;
    }
    double count(int from, int to) const {
        double n = 0;
        for (int k = std::max(0, from); k < std::min(400, to); ++k)
            n += bins[static_cast<std::size_t>(k)];
        return n;
    }
};

struct Hypothesis {
    double a = 0, b = 0;
    double cost = 0;
    int inliers = 0;
    double x_mm_of(double column) const { return (column - a) / b; }
    double column_of(double x_mm) const { return a + b * x_mm; }
};

int nearest_track(const Instrument& in, double x_mm) {
    int best = 0;
    for (std::size_t j = 1; j < in.x_mm.size(); ++j)
        if (std::abs(in.x_mm[j] - x_mm) < std::abs(in.x_mm[static_cast<std::size_t>(best)] - x_mm))
            best = static_cast<int>(j);
    return best; // index from 0
}

// How well the centres of the holes fall on the tracks for a = a0, b = b0, refined by least
// squares on the holes near a track when there are enough of them.
Hypothesis fit(const std::vector<double>& centres, const Instrument& in, double a0, double b0,
               bool refine) {
    Hypothesis h{a0, b0, 0, 0};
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

// The scale across for one way of seeing the cardboard. Both edges straight: from them,
// refined on the holes. One edge torn along much of its length: the scale that puts the holes
// nearest their tracks, from the other edge.
Hypothesis place_tracks(const std::vector<double>& centres, const Instrument& in,
                        const Cardboard& card, bool mirrored) {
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

struct Run {
    double y0 = 0, y1 = 0; // rows where the coverage crosses a half
    int r0 = 0, r1 = 0;    // first and last rows covered
};

// Stretches of `f` (one value a row from `first`) at a half or more, joined across gaps
// shorter than `gap` rows, each to a fraction of a row.
std::vector<Run> runs_of(const std::vector<double>& f, int first, double gap) {
    std::vector<Run> out;
    const int n = static_cast<int>(f.size());
    for (int k = 0; k < n;) {
        if (f[static_cast<std::size_t>(k)] < 0.5) {
            ++k;
            continue;
        }
        int e = k;
        while (e + 1 < n && f[static_cast<std::size_t>(e + 1)] >= 0.5)
            ++e;
        Run r;
        r.r0 = first + k;
        r.r1 = first + e;
        const double before = k > 0 ? f[static_cast<std::size_t>(k - 1)] : 0.0;
        const double at0 = f[static_cast<std::size_t>(k)];
        r.y0 = first + k - (at0 - 0.5) / std::max(1e-9, at0 - before);
        const double after = e + 1 < n ? f[static_cast<std::size_t>(e + 1)] : 0.0;
        const double at1 = f[static_cast<std::size_t>(e)];
        r.y1 = first + e + (at1 - 0.5) / std::max(1e-9, at1 - after);
        if (!out.empty() && r.y0 - out.back().y1 < gap) {
            out.back().y1 = r.y1;
            out.back().r1 = r.r1;
        } else {
            out.push_back(r);
        }
        k = e + 1;
    }
    return out;
}

// Components of the mask that reach the cardboard's sides are the background seen where the
// edge is torn, not holes: they are cleared.
void clear_torn_edges(cv::Mat& mask, const Inside& inside, cv::Mat& labels, cv::Mat& stats,
                      cv::Mat& centroids) {
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    std::vector<unsigned char> torn(static_cast<std::size_t>(n), 0);
    for (int y = inside.y0; y <= inside.y1; ++y) {
        const int a = inside.x0[static_cast<std::size_t>(y - inside.y0)];
        const int b = inside.x1[static_cast<std::size_t>(y - inside.y0)];
        if (b < a) continue;
        const int* l = labels.ptr<int>(y);
        for (int x : {a, a + 1, b - 1, b})
            if (x >= 0 && x < mask.cols && l[x] > 0) torn[static_cast<std::size_t>(l[x])] = 1;
    }
    bool any = false;
    for (unsigned char t : torn)
        any = any || t;
    if (!any) return;
    for (int y = 0; y < mask.rows; ++y) {
        int* l = labels.ptr<int>(y);
        unsigned char* m = mask.ptr<unsigned char>(y);
        for (int x = 0; x < mask.cols; ++x)
            if (l[x] > 0 && torn[static_cast<std::size_t>(l[x])]) {
                m[x] = 0;
                stats.at<int>(l[x], cv::CC_STAT_AREA) = 0;
                l[x] = 0;
            }
    }
}

} // namespace

HoleFinding find_holes(const Upright& u, const Cardboard& card, const Instrument& in) {
    HoleFinding out;
    const double k = card.scale;
    const double punch = in.punch_mm * k; // pixels
    const Inside inside = inside_of(u, card, std::max(1.0, 0.3 * k));

    // Columns where no hole can be, whichever way the image shows the cardboard.
    const double keep_off = (in.punch_mm / 2 + 0.5) * k;
    std::vector<unsigned char> plain_col(static_cast<std::size_t>(u.grey.cols), 1);
    std::vector<unsigned char> track_col(static_cast<std::size_t>(u.grey.cols), 0);
    for (double x_mm : in.x_mm)
        for (double c : {card.left.x + k * x_mm, card.right.x - k * x_mm})
            for (int x = std::max(0, static_cast<int>(c - keep_off));
                 x <= std::min(u.grey.cols - 1, static_cast<int>(c + keep_off)); ++x) {
                plain_col[static_cast<std::size_t>(x)] = 0;
                if (std::abs(x - c) <= kCore * punch) track_col[static_cast<std::size_t>(x)] = 1;
            }
    cv::Mat plain = inside.mask.clone();
    for (int y = inside.y0; y <= inside.y1; ++y) {
        unsigned char* p = plain.ptr<unsigned char>(y);
        for (int x = 0; x < plain.cols; ++x)
            if (!plain_col[static_cast<std::size_t>(x)]) p[x] = 0;
    }
    const cv::Mat level =
        cardboard_level(u.grey, plain, std::max(8, static_cast<int>(std::lround(8 * k))));
    if (level.empty()) {
        out.remarks.push_back("Aucun carton nu entre les pistes : lumière du carton inconnue");
        return out;
    }

    // Which way the holes show, and how far from the cardboard's own brightness.
    Ratios on_tracks, on_plain;
    for (int y = inside.y0; y <= inside.y1; ++y) {
        const unsigned char* g = u.grey.ptr<unsigned char>(y);
        const unsigned char* m = inside.mask.ptr<unsigned char>(y);
        const float* l = level.ptr<float>(y);
        for (int x = 0; x < u.grey.cols; ++x) {
            if (!m[x]) continue;
            const double r = g[x] / static_cast<double>(l[x]);
            if (track_col[static_cast<std::size_t>(x)])
                on_tracks.add(r);
            else if (plain_col[static_cast<std::size_t>(x)])
                on_plain.add(r);
        }
    }
    const double mid = on_plain.total > 0 ? on_plain.quantile(0.5) : 1.0;
    const double mad = on_plain.total > 0
                           ? std::max(on_plain.quantile(0.75) - mid, mid - on_plain.quantile(0.25))
                           : 0.05;
    // Six standard deviations of the cardboard's grain (a quartile lies 0.674 of one away).
    const double off = std::max(0.15, 6 * mad / 0.674);
    const int dark_to = static_cast<int>((mid - off) * 100);
    const int light_from = static_cast<int>((mid + off) * 100) + 1;
    const double dark = on_tracks.count(0, dark_to), light = on_tracks.count(light_from, 400);
    const double least = kStainArea * punch * punch;
    cv::Mat mask = cv::Mat::zeros(u.grey.size(), CV_8U);
    double hole = mid; // the holes' brightness to the cardboard's
    if (std::max(dark, light) >= least) {
        out.light = light > dark;
        hole = out.light ? on_tracks.quantile(0.5, light_from, 400)
                         : on_tracks.quantile(0.5, 0, dark_to);
        // Nearer the holes' level than the cardboard's: a stain lighter than a hole stays out.
        const double t = out.light ? mid + 0.5 * (hole - mid) : mid - 0.6 * (mid - hole);
        for (int y = inside.y0; y <= inside.y1; ++y) {
            const unsigned char* g = u.grey.ptr<unsigned char>(y);
            const unsigned char* m = inside.mask.ptr<unsigned char>(y);
            const float* l = level.ptr<float>(y);
            unsigned char* o = mask.ptr<unsigned char>(y);
            for (int x = 0; x < u.grey.cols; ++x)
                if (m[x] && (out.light ? g[x] > t * l[x] : g[x] < t * l[x])) o[x] = 255;
        }
    }
    cv::Mat labels, stats, centroids;
    clear_torn_edges(mask, inside, labels, stats, centroids);

    // The centres across of the shapes the size of a hole place the tracks.
    std::vector<double> centres;
    for (int c = 1; c < stats.rows; ++c) {
        const int w = stats.at<int>(c, cv::CC_STAT_WIDTH), h = stats.at<int>(c, cv::CC_STAT_HEIGHT);
        const int area = stats.at<int>(c, cv::CC_STAT_AREA);
        if (area == 0 || w < 0.6 * punch || w > 1.6 * punch || h < 0.6 * punch) continue;
        if (area < 0.5 * w * h) continue;
        centres.push_back(centroids.at<double>(c, 0));
    }
    Hypothesis h = place_tracks(centres, in, card, false);
    if (!in.symmetric) {
        const Hypothesis m = place_tracks(centres, in, card, true);
        if (m.cost < 0.5 * h.cost) {
            h = m;
            out.mirrored = true;
        } else if (!(h.cost < 0.5 * m.cost)) {
            out.mirror_known = false;
        }
    } else {
        out.mirror_known = false;
    }
    out.across = {h.a, h.b, card.top};
    if (trusted(card.left) && trusted(card.right) && std::abs(std::abs(h.b) / k - 1) > 0.03) {
        out.remarks.push_back("L'écart des trous diffère de la largeur du carton : l'échelle est "
                              "prise sur les trous");
    }
    const Across& A = out.across;
    const double kk = std::abs(A.b);
    const double pitch = in.pitch_mm * kk;

    // Each track along the book: where at least half of its axis shows a hole, the edges
    // placed where the brightness is halfway between the cardboard's and the holes'.
    const int rows = inside.y1 - inside.y0 + 1;
    std::vector<double> f(static_cast<std::size_t>(std::max(0, rows)));
    std::vector<double> q(f.size());
    std::vector<unsigned char> seen(f.size());
    const double halfway = (mid + hole) / 2;
    // The thinnest cardboard the plan can leave between two openings of a track: gaps in a
    // shape well narrower than it are the scan's (or the seams between the punches of a
    // slot), not the cardboard's.
    const double thinnest = std::ceil(in.punch_mm / in.pas_mm + 1e-9) * in.pas_mm - in.punch_mm;
    const double join = 0.65 * thinnest * kk;
    const double near_end = 0.3 * kk;
    cv::Mat explained = cv::Mat::zeros(u.grey.size(), CV_8U);
    auto explain = [&](double xc, double y0, double y1) {
        const double m = kWear * in.punch_mm * kk;
        const cv::Point a(static_cast<int>(std::floor(xc - in.punch_mm * kk / 2 - m)),
                          static_cast<int>(std::floor(y0 - m)));
        const cv::Point b(static_cast<int>(std::ceil(xc + in.punch_mm * kk / 2 + m)),
                          static_cast<int>(std::ceil(y1 + m)));
        cv::rectangle(explained, a, b, cv::Scalar(255), cv::FILLED);
    };
    // The row near `guess` where q crosses halfway, going into the hole by `dir`.
    auto edge_row = [&](double guess, int dir) {
        const int g = static_cast<int>(std::lround(guess));
        double best = guess, dist = 3;
        for (int y = g - 3; y <= g + 3; ++y) {
            const int a = y - inside.y0, b = a + 1;
            if (a < 0 || b >= rows) continue;
            const double qa = q[static_cast<std::size_t>(a)], qb = q[static_cast<std::size_t>(b)];
            if ((qa - halfway) * (qb - halfway) > 0 || qa == qb) continue;
            // Into the hole by dir: the level moves from the cardboard's towards the holes'.
            const bool inward = ((qb - qa) * (hole - mid) > 0) == (dir > 0);
            if (!inward) continue;
            const double at = y + (halfway - qa) / (qb - qa);
            if (std::abs(at - guess) < dist) {
                dist = std::abs(at - guess);
                best = at;
            }
        }
        return best;
    };
    for (std::size_t j = 0; j < in.x_mm.size(); ++j) {
        const double xc = A.column(in.x_mm[j]);
        const int c0 = static_cast<int>(std::lround(xc - kCore * in.punch_mm * kk));
        const int c1 = static_cast<int>(std::lround(xc + kCore * in.punch_mm * kk));
        if (c0 < 0 || c1 >= u.grey.cols) continue;
        for (int y = inside.y0; y <= inside.y1; ++y) {
            const unsigned char* m = mask.ptr<unsigned char>(y);
            const unsigned char* v = inside.mask.ptr<unsigned char>(y);
            const unsigned char* g = u.grey.ptr<unsigned char>(y);
            const float* l = level.ptr<float>(y);
            int n = 0, on = 0;
            double sum = 0;
            for (int x = c0; x <= c1; ++x)
                if (v[x]) {
                    ++n;
                    on += m[x] != 0;
                    sum += g[x] / static_cast<double>(l[x]);
                }
            const auto r = static_cast<std::size_t>(y - inside.y0);
            seen[r] = n * 2 > c1 - c0 + 1;
            f[r] = n ? static_cast<double>(on) / n : 0.0;
            q[r] = n ? sum / n : mid;
        }
        // Runs with their edges placed, joined across gaps too thin to be cardboard.
        std::vector<Run> placed;
        for (Run run : runs_of(f, inside.y0, 0)) {
            run.y0 = edge_row(run.y0, +1);
            run.y1 = edge_row(run.y1, -1);
            // Rows between two runs where the brightness never gets back halfway to the
            // cardboard's are no cardboard either.
            bool no_card = !placed.empty();
            for (int y = placed.empty() ? 0 : placed.back().r1 + 1; no_card && y < run.r0; ++y)
                no_card = (q[static_cast<std::size_t>(y - inside.y0)] - halfway) * (hole - mid) > 0;
            if (!placed.empty() && (no_card || run.y0 - placed.back().y1 < join)) {
                placed.back().y1 = run.y1;
                placed.back().r1 = run.r1;
            } else {
                placed.push_back(run);
            }
        }
        for (const Run& run : placed) {
            Shape s;
            s.track = static_cast<int>(j) + 1;
            const double y0 = run.y0, y1 = run.y1;
            s.y0_mm = A.y_mm(y0);
            s.y1_mm = A.y_mm(y1);
            const double length = (y1 - y0) / kk;
            auto unseen = [&](int row) {
                return row < inside.y0 || row > inside.y1 ||
                       !seen[static_cast<std::size_t>(row - inside.y0)];
            };
            s.cut = unseen(run.r0 - 1) || unseen(run.r1 + 1) || y0 - inside.y0 < near_end ||
                    inside.y1 - y1 < near_end;
            if (length < kDust * in.punch_mm) continue;
            // Its extent across, as far as it goes within two tracks each side (a hole worn
            // into its neighbour's joins it; a shape wider than that is not judged on its width).
            const int w0 = std::max(0, static_cast<int>(std::lround(xc - 2 * pitch)));
            const int w1 = std::min(u.grey.cols - 1, static_cast<int>(std::lround(xc + 2 * pitch)));
            std::vector<double> cover(static_cast<std::size_t>(w1 - w0 + 1), 0.0);
            for (int y = run.r0; y <= run.r1; ++y) {
                const unsigned char* m = mask.ptr<unsigned char>(y);
                for (int x = w0; x <= w1; ++x)
                    cover[static_cast<std::size_t>(x - w0)] += m[x] != 0;
            }
            const double need = 0.5 * (run.r1 - run.r0 + 1);
            const int last = static_cast<int>(cover.size()) - 1;
            // From the most covered column of the axis' core outwards.
            int cl = std::clamp(static_cast<int>(std::lround(xc)) - w0, 0, last);
            for (int x = std::max(0, c0 - w0); x <= std::min(last, c1 - w0); ++x)
                if (cover[static_cast<std::size_t>(x)] > cover[static_cast<std::size_t>(cl)])
                    cl = x;
            int cr = cl;
            while (cl > 0 && cover[static_cast<std::size_t>(cl - 1)] >= need)
                --cl;
            while (cr < last && cover[static_cast<std::size_t>(cr + 1)] >= need)
                ++cr;
            // Each side to a fraction of a column.
            double left = cl - 0.5, right = cr + 0.5;
            if (cl > 0) {
                const double a = cover[static_cast<std::size_t>(cl - 1)];
                const double b = cover[static_cast<std::size_t>(cl)];
                if (b > a) left = cl - (b - need) / (b - a);
            }
            if (cr < last) {
                const double a = cover[static_cast<std::size_t>(cr)];
                const double b = cover[static_cast<std::size_t>(cr + 1)];
                if (a > b) right = cr + (a - need) / (a - b);
            }
            left += w0;
            right += w0;
            // The tracks whose holes this shape holds: those whose axis lies well inside it.
            const double core = kCore * in.punch_mm * kk;
            double lo_axis = 1e18, hi_axis = -1e18;
            int axes = 0;
            bool own = false;
            for (std::size_t i = 0; i < in.x_mm.size(); ++i) {
                const double c = A.column(in.x_mm[i]);
                if (c < left + core || c > right - core) continue;
                ++axes;
                own = own || i == j;
                lo_axis = std::min(lo_axis, c);
                hi_axis = std::max(hi_axis, c);
            }
            if (axes > 0 && !own) continue; // a neighbour's hole reaching this axis
            const double centre = (left + right) / 2;
            s.x_mm = A.x_mm(centre);
            s.w_mm = (right - left) / kk;
            s.width_known = cl > 0 && cr < last && axes == 1;
            explain(xc, y0, y1);
            const bool note = in.empty.tracks[j].note >= 0;
            const double widest = axes > 0 ? (hi_axis - lo_axis) / kk + 1.5 * in.punch_mm : 0;
            if (axes == 0) {
                s.doute = s.w_mm <= 1.6 * in.punch_mm ? Doute::EntrePistes : Doute::Forme;
            } else if (cl > 0 && cr < last && s.w_mm > widest) {
                s.doute = Doute::Forme;
            } else if (length < kShort * in.punch_mm) {
                s.doute = Doute::TropCourt;
            } else if (s.w_mm < kNarrow * in.punch_mm) {
                s.doute = Doute::TropEtroit;
            } else if (axes == 1 && std::abs(centre - xc) > kOffAxis * pitch) {
                s.doute = Doute::EntrePistes;
            } else if (!note) {
                s.doute = Doute::PisteSansNote;
            } else {
                out.openings.push_back(s);
                continue;
            }
            out.doubtful.push_back(s);
        }
    }

    // Shapes that no opening explains: a hole between two tracks, a stain larger than a hole.
    struct Rest {
        double n = 0, sx = 0, sy = 0;
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    };
    std::vector<Rest> rest(static_cast<std::size_t>(stats.rows));
    for (int y = inside.y0; y <= inside.y1; ++y) {
        const int* l = labels.ptr<int>(y);
        const unsigned char* e = explained.ptr<unsigned char>(y);
        for (int x = 0; x < u.grey.cols; ++x) {
            if (l[x] <= 0 || e[x]) continue;
            Rest& r = rest[static_cast<std::size_t>(l[x])];
            r.n += 1;
            r.sx += x;
            r.sy += y;
            r.x0 = std::min(r.x0, x);
            r.x1 = std::max(r.x1, x);
            r.y0 = std::min(r.y0, y);
            r.y1 = std::max(r.y1, y);
        }
    }
    for (const Rest& r : rest) {
        if (r.n < kStainArea * in.punch_mm * in.punch_mm * kk * kk) continue;
        Shape s;
        const double cx = r.sx / r.n;
        s.x_mm = A.x_mm(cx);
        s.w_mm = (r.x1 - r.x0 + 1) / kk;
        s.y0_mm = A.y_mm(r.y0 - 0.5);
        s.y1_mm = A.y_mm(r.y1 + 0.5);
        s.track = nearest_track(in, s.x_mm) + 1;
        s.cut = r.y0 <= inside.y0 || r.y1 >= inside.y1;
        const double w = s.w_mm / in.punch_mm, hgt = (s.y1_mm - s.y0_mm) / in.punch_mm;
        const bool hole_sized = w >= kNarrow && w <= 1.6 && hgt >= kShort &&
                                r.n >= 0.5 * (r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
        const double axis = A.column(in.x_mm[static_cast<std::size_t>(s.track - 1)]);
        s.doute = hole_sized && std::abs(cx - axis) > kOffAxis * pitch ? Doute::EntrePistes
                                                                       : Doute::Forme;
        out.doubtful.push_back(s);
    }
    // One shape read on several tracks is one doubtful place.
    std::sort(out.doubtful.begin(), out.doubtful.end(),
              [](const Shape& a, const Shape& b) { return a.y0_mm < b.y0_mm; });
    std::vector<Shape> places;
    for (const Shape& d : out.doubtful) {
        bool joined = false;
        for (Shape& p : places) {
            const double a0 = p.x_mm - p.w_mm / 2, a1 = p.x_mm + p.w_mm / 2;
            const double b0 = d.x_mm - d.w_mm / 2, b1 = d.x_mm + d.w_mm / 2;
            if (std::min(a1, b1) < std::max(a0, b0) || d.y0_mm > p.y1_mm || d.y1_mm < p.y0_mm)
                continue;
            const double x0 = std::min(a0, b0), x1 = std::max(a1, b1);
            p.x_mm = (x0 + x1) / 2;
            p.w_mm = x1 - x0;
            p.y0_mm = std::min(p.y0_mm, d.y0_mm);
            p.y1_mm = std::max(p.y1_mm, d.y1_mm);
            p.track = nearest_track(in, p.x_mm) + 1;
            if (d.doute == Doute::Forme || p.doute != Doute::Forme)
                p.doute = d.doute == Doute::Forme ? d.doute : p.doute;
            joined = true;
            break;
        }
        if (!joined) places.push_back(d);
    }
    out.doubtful = std::move(places);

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
        std::vector<double> dark_share(f.size(), 0), light_share(f.size(), 0);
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
                if (!near_end) out.folds_mm.push_back(A.y_mm(at));
                y = e;
            }
        }
        std::sort(out.folds_mm.begin(), out.folds_mm.end());
    }
    return out;
}

} // namespace grivo::vision
