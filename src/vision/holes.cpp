#include "vision/holes.h"

#include "vision/cardboard_area.h"
#include "vision/folds.h"
#include "vision/track_fit.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace grivo::vision {

namespace {

// Shares of the punch that tell a hole from what is not one.
constexpr double kCore = 0.3;      // half the width across read on a track's axis
constexpr double kDust = 0.55;     // shorter than this along the book: dust, a stain
constexpr double kShort = 0.8;     // shorter than this: doubtful
constexpr double kNarrow = 0.6;    // narrower across than this: doubtful
constexpr double kWear = 0.3;      // a hole worn larger by this much still is that hole
constexpr double kStainArea = 0.5; // of a punch's square: a shape no opening explains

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
void clear_torn_edges(cv::Mat& mask, const CardboardArea& inside, cv::Mat& labels, cv::Mat& stats,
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
    const CardboardArea inside = area_of(u, card, std::max(1.0, 0.3 * k));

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
    // A line across thinner than half a millimetre (a crease, a shadow along an end, a drawn
    // line) is no hole: it would join every hole it crosses to the cardboard's sides.
    const int thin = std::max(3, static_cast<int>(std::lround(0.5 * k)) | 1);
    cv::morphologyEx(mask, mask, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, thin)));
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
    TrackFit h = fit_tracks(centres, in, card, false);
    if (!in.symmetric) {
        const TrackFit m = fit_tracks(centres, in, card, true);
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
    out.bend = across_bend(centres, in, card, out.mirrored);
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
    // (Cardboard thinner than 0.15 mm does not hold: such a gap is read as none.)
    const double join = std::max(0.65 * thinnest, 0.15) * kk;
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
    out.shown.assign(in.x_mm.size(), {0.0, -1.0});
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
        // Where the image shows the track.
        int from = -1, to = -1;
        for (int r = 0; r < rows; ++r)
            if (seen[static_cast<std::size_t>(r)]) {
                if (from < 0) from = r;
                to = r;
            }
        if (from >= 0)
            out.shown[j] = {A.y_mm(inside.y0 + from - 0.5), A.y_mm(inside.y0 + to + 0.5)};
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
            s.cut_start = unseen(run.r0 - 1) || y0 - inside.y0 < near_end;
            s.cut_end = unseen(run.r1 + 1) || inside.y1 - y1 < near_end;
            s.cut = s.cut_start || s.cut_end;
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
        s.cut_start = r.y0 <= inside.y0;
        s.cut_end = r.y1 >= inside.y1;
        s.cut = s.cut_start || s.cut_end;
        const double w = s.w_mm / in.punch_mm, hgt = (s.y1_mm - s.y0_mm) / in.punch_mm;
        // A thin band across at an end of the cardboard seen: the background beyond an end
        // that does not quite lie along a row, no hole.
        if (s.cut && w > 3 * in.pitch_mm / in.punch_mm && hgt < 1) continue;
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

    out.folds_mm = find_folds(u, card, in, inside, mask, level, plain_col, A);
    return out;
}

} // namespace grivo::vision
