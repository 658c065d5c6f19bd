#include "vision/camera_view.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace grivo::vision {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The largest new image a frame may make, against the old one: a projection that would
// spread the image farther is no camera's.
constexpr double kLargestGrowth = 3;

// A bow is read where both edges keep within this of their lines (a torn edge's bites go
// deeper), and worth seeing again from this much on, across the cardboard.
constexpr double kBowMostMm = 1.2, kBowLeastMm = 0.3;

cv::Vec3d line_of(const EdgeLine& e, double middle) {
    // x - slope y - (x0 - slope middle) = 0
    return {1, -e.slope, -(e.x - e.slope * middle)};
}

// The frame that holds the points `pts` (already mapped) from 0 on: the translation to put
// first, and the size; nullopt when the points spread too far.
std::optional<Reframe> holding(const cv::Matx33d& to_new, const std::vector<cv::Point2d>& pts,
                               cv::Size old_size) {
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const cv::Point2d& p : pts) {
        const cv::Vec3d q = to_new * cv::Vec3d(p.x, p.y, 1);
        if (!(q[2] > 0)) return std::nullopt;
        x0 = std::min(x0, q[0] / q[2]);
        x1 = std::max(x1, q[0] / q[2]);
        y0 = std::min(y0, q[1] / q[2]);
        y1 = std::max(y1, q[1] / q[2]);
    }
    const double w = std::ceil(x1 - x0) + 1, h = std::ceil(y1 - y0) + 1;
    if (!(w > 8 && h > 8) || w > kLargestGrowth * std::max(old_size.width, old_size.height) ||
        h > kLargestGrowth * std::max(old_size.width, old_size.height) ||
        w * h > kLargestGrowth * old_size.area())
        return std::nullopt;
    const cv::Matx33d shift(1, 0, -std::floor(x0), 0, 1, -std::floor(y0), 0, 0, 1);
    Reframe r;
    r.to_old = (shift * to_new).inv();
    r.size = cv::Size(static_cast<int>(w), static_cast<int>(h));
    return r;
}

// The frame that holds the whole image of `old_size` seen through `to_new`; the image unchanged
// when it would spread too far.
Reframe whole_image(const cv::Matx33d& to_new, cv::Size old_size) {
    const std::vector<cv::Point2d> corners = {{0, 0},
                                              {old_size.width - 1.0, 0},
                                              {0, old_size.height - 1.0},
                                              {old_size.width - 1.0, old_size.height - 1.0}};
    if (const auto r = holding(to_new, corners, old_size)) return *r;
    return {cv::Matx33d::eye(), old_size};
}

} // namespace

std::optional<Reframe> edges_upright(cv::Size old_size, const EdgeLine& left, const EdgeLine& right,
                                     double middle, double top, double bottom) {
    const double xl = left.x, xr = right.x;
    if (!(xr > xl)) return std::nullopt;
    const cv::Point2d m((xl + xr) / 2, middle);
    // The projective part: the point where the edges meet goes to infinity, and with it the
    // line through that point across the middle of the cardboard, so that lines across the
    // middle stay evenly spaced.
    cv::Matx33d P = cv::Matx33d::eye();
    cv::Vec2d down((left.slope + right.slope) / 2, 1);
    const cv::Vec3d v = line_of(left, middle).cross(line_of(right, middle));
    if (std::abs(left.slope - right.slope) > 1e-7) {
        const cv::Vec2d meet(v[0] / v[2], v[1] / v[2]);
        cv::Vec2d d(meet[0] - m.x, meet[1] - m.y);
        const double n = std::hypot(d[0], d[1]);
        if (!(n > 0)) return std::nullopt;
        d /= n;
        // The edges must not meet over the cardboard.
        if (meet[1] > top - 1 && meet[1] < bottom + 1) return std::nullopt;
        cv::Vec3d l(d[0], d[1], -(d[0] * meet[0] + d[1] * meet[1]));
        l /= l[0] * m.x + l[1] * m.y + l[2];
        P = cv::Matx33d(1, 0, 0, 0, 1, 0, l[0], l[1], l[2]);
        down = d[1] > 0 ? d : -d;
    }
    // The linear part: at the middle, the image's scale kept and the right angles too, the
    // edges' direction straight down.
    const cv::Matx22d J(1 - m.x * P(2, 0), -m.x * P(2, 1), -m.y * P(2, 0), 1 - m.y * P(2, 1));
    const double n = std::hypot(down[0], down[1]);
    const double sx = down[0] / n, sy = down[1] / n; // turned onto (0, 1)
    const cv::Matx22d turn(sy, -sx, sx, sy);
    const cv::Matx22d A = turn * J.inv();
    const cv::Matx33d to_new = cv::Matx33d(A(0, 0), A(0, 1), 0, A(1, 0), A(1, 1), 0, 0, 0, 1) * P;
    // The new image: the cardboard along its edges over the rows of the old image, and as much
    // again as a fifth of its width beside each edge.
    std::vector<cv::Point2d> pts;
    const double margin = 0.2 * (xr - xl);
    for (double y : {0.0, static_cast<double>(old_size.height - 1), middle}) {
        pts.push_back({left.at(y, middle) - margin, y});
        pts.push_back({right.at(y, middle) + margin, y});
    }
    return holding(to_new, pts, old_size);
}

Reframe tracks_even(cv::Size old_size, double a, double b, double c, double width_mm,
                    double middle) {
    const double far = (a + b * width_mm) / (1 + c * width_mm);
    const double even = (far - a) / width_mm;
    const double xm = (a + b * width_mm / 2) / (1 + c * width_mm / 2);
    const cv::Matx33d to_new(even - a * c, 0, a * b - a * even,        //
                             -c * middle, b - c * xm, middle * c * xm, //
                             -c, 0, b);
    return whole_image(to_new, old_size);
}

Reframe rows_true(cv::Size old_size, const Across& across, double stretch, double shear) {
    // y' = top + (stretch (y - top) / k + shear (x - a) / b) k, k = |b| pixels per mm.
    const double k = std::abs(across.b), t = across.top;
    const double sx = shear * k / across.b;
    const cv::Matx33d to_new(1, 0, 0, //
                             sx, stretch, t - stretch * t - sx * across.a, 0, 0, 1);
    return whole_image(to_new, old_size);
}

double across_bend_mm(double c, double width_mm) {
    // X (1 + c W) / (1 + c X) against X, at its farthest.
    double most = 0;
    for (int k = 1; k < 20; ++k) {
        const double x = width_mm * k / 20;
        most = std::max(most, std::abs(x * (1 + c * width_mm) / (1 + c * x) - x));
    }
    return most;
}

std::optional<BowSeen> bow_of(const Cardboard& card) {
    if (!trusted(card.left) || !trusted(card.right)) return std::nullopt;
    const double k = card.scale, mid = card.middle();
    const double width = card.right.x - card.left.x;
    // The bands where both edges are seen near their lines: how much wider the cardboard is
    // there.
    std::map<double, double> right_at;
    for (const cv::Point2d& p : card.right.trace)
        right_at[p.y] = p.x;
    std::vector<double> ys, grow, moved;
    for (const cv::Point2d& p : card.left.trace) {
        const auto r = right_at.find(p.y);
        if (r == right_at.end()) continue;
        const double dl = p.x - card.left.at(p.y, mid), dr = r->second - card.right.at(p.y, mid);
        if (std::abs(dl) > kBowMostMm * k || std::abs(dr) > kBowMostMm * k) continue;
        ys.push_back(p.y);
        grow.push_back((dr - dl) / width);
        moved.push_back((dl + dr) / 2);
    }
    if (ys.size() < 20) return std::nullopt;
    // Smoothed over 10 mm: a median, then a mean.
    const double half = 5 * k;
    auto over = [&](const std::vector<double>& v, bool middle) {
        std::vector<double> out(v.size()), window;
        for (std::size_t i = 0, a = 0, b = 0; i < v.size(); ++i) {
            while (ys[a] < ys[i] - half)
                ++a;
            while (b < v.size() && ys[b] <= ys[i] + half)
                ++b;
            window.assign(v.begin() + static_cast<long>(a), v.begin() + static_cast<long>(b));
            if (middle) {
                std::nth_element(window.begin(),
                                 window.begin() + static_cast<long>(window.size() / 2),
                                 window.end());
                out[i] = window[window.size() / 2];
            } else {
                double sum = 0;
                for (double w : window)
                    sum += w;
                out[i] = sum / static_cast<double>(window.size());
            }
        }
        return out;
    };
    std::vector<double> g = over(over(grow, true), false);
    std::vector<double> m = over(over(moved, true), false);
    // Grown from the ends of the cardboard seen, which lie flat: the growth less the line
    // through its levels over the first and the last tenth of the bands (the edges' lines,
    // fitted where they are straight, may lean a little with the bow); the same of the middle.
    const std::size_t tenth = std::max<std::size_t>(1, g.size() / 10);
    std::vector<double> g_base(g.size()), m_base(g.size());
    for (auto pair : {std::pair{&g, &g_base}, std::pair{&m, &m_base}}) {
        std::vector<double>* v = pair.first;
        std::vector<double>* base = pair.second;
        auto level = [&](std::size_t a, std::size_t b) {
            std::vector<double> w(v->begin() + static_cast<long>(a),
                                  v->begin() + static_cast<long>(b));
            std::nth_element(w.begin(), w.begin() + static_cast<long>(w.size() / 2), w.end());
            return std::make_pair((ys[a] + ys[b - 1]) / 2, w[w.size() / 2]);
        };
        const auto [y0, v0] = level(0, tenth);
        const auto [y1, v1] = level(v->size() - tenth, v->size());
        for (std::size_t i = 0; i < v->size(); ++i) {
            (*base)[i] = v0 + (v1 - v0) * (ys[i] - y0) / (y1 - y0);
            (*v)[i] -= (*base)[i];
        }
    }
    double least = 1e18, most = -1e18;
    for (double e : g) {
        least = std::min(least, e);
        most = std::max(most, e);
    }
    // Not a bow the grain of the edges could draw: five times their scatter about it.
    double scatter = 0;
    for (std::size_t i = 0; i < g.size(); ++i)
        scatter += std::abs(grow[i] - g[i] - g_base[i]);
    scatter /= static_cast<double>(g.size());
    const double range = std::abs(most) > std::abs(least) ? most : least;
    if (std::abs(range) * width / k < kBowLeastMm || std::abs(range) * width < 1.5 ||
        std::abs(range) < 5 * scatter)
        return std::nullopt;
    // The column beneath the lens: the cardboard is seen larger about it, each edge moved
    // in proportion to its distance from it (from where the bow is high).
    double sum = 0, weight = 0;
    for (std::size_t i = 0; i < g.size(); ++i)
        if (std::abs(g[i]) > 0.5 * std::abs(range)) {
            const double centre = (card.left.at(ys[i], mid) + card.right.at(ys[i], mid)) / 2;
            sum += (centre - m[i] / g[i]) * g[i] * g[i];
            weight += g[i] * g[i];
        }
    BowSeen bow;
    bow.rows = ys;
    bow.growth = g;
    bow.about_column = std::clamp(sum / weight, card.left.x - 2 * width, card.right.x + 2 * width);
    return bow;
}

Bow BowSeen::along(const Across& across) const {
    Bow b;
    for (std::size_t i = 0; i < rows.size(); ++i)
        b.growth.push_back({across.y_mm(rows[i]), growth[i]});
    return b;
}

std::vector<double> BowSeen::spreads(int image_rows) const {
    std::vector<double> out(static_cast<std::size_t>(std::max(0, image_rows)));
    for (int y = 0, i = 0; y < image_rows; ++y) {
        while (i + 1 < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(i + 1)] <= y)
            ++i;
        const auto a = static_cast<std::size_t>(i);
        const std::size_t b = std::min(a + 1, rows.size() - 1);
        const double t =
            b == a || y <= rows[a] ? 0.0 : std::min(1.0, (y - rows[a]) / (rows[b] - rows[a]));
        out[static_cast<std::size_t>(y)] = 1 + growth[a] + (growth[b] - growth[a]) * t;
    }
    return out;
}

bool edges_converge(const Cardboard& card) {
    if (!trusted(card.left) || !trusted(card.right)) return false;
    const double apart = std::abs(card.left.slope - card.right.slope) * (card.bottom - card.top);
    return apart > std::max(1.5, 0.2 * card.scale);
}

std::optional<Framed> frame_photo(const cv::Mat& turned, const cv::Matx23d& turned_to_source,
                                  const Upright& first, const Instrument& in) {
    std::optional<EdgeLines> lines = find_edge_lines(first);
    if (!lines) return std::nullopt;
    Upright u = first;
    std::optional<Framed> best;
    for (int round = 0; round < 4; ++round) {
        const std::optional<Reframe> f = edges_upright(u.grey.size(), lines->left, lines->right,
                                                       lines->middle, lines->top, lines->bottom);
        if (!f) break;
        u = warped(turned, turned_to_source, u.to_turned * f->to_old, f->size);
        Cardboard card = find_cardboard(u, in);
        if (!card.ok()) {
            lines = find_edge_lines(u);
            if (!lines) break;
            continue;
        }
        best = Framed{u, card};
        if (!trusted(card.left) || !trusted(card.right)) break;
        const double drift = std::max(std::abs(card.left.slope), std::abs(card.right.slope));
        if (drift * (card.bottom - card.top) < 0.5) break;
        lines = EdgeLines{{card.left.x, card.left.slope},
                          {card.right.x, card.right.slope},
                          card.middle(),
                          card.top,
                          card.bottom};
    }
    if (best) {
        // The slant of the book's direction at the middle of the cardboard, in the turned image.
        const Upright& b = best->u;
        const double mx = (best->card.left.x + best->card.right.x) / 2, my = best->card.middle();
        const ImagePoint p = Upright::apply(b.to_turned, mx, my - 1);
        const ImagePoint q = Upright::apply(b.to_turned, mx, my + 1);
        best->u.angle_deg = std::atan2(q.x - p.x, q.y - p.y) * 180 / kPi;
    }
    return best;
}

double least_scale(const Upright& u, const Cardboard& card, double scale) {
    double least = 1e18;
    const double mid = card.middle();
    for (double y : {card.top, mid, card.bottom})
        for (double x : {card.left.at(y, mid), card.right.at(y, mid)}) {
            const ImagePoint o = u.source(x, y), dx = u.source(x + 1, y), dy = u.source(x, y + 1);
            const double a = dx.x - o.x, b = dy.x - o.x, c = dx.y - o.y, d = dy.y - o.y;
            // The smaller singular value of the 2 x 2 matrix [a b; c d].
            const double s1 = a * a + b * b + c * c + d * d;
            const double det = std::abs(a * d - b * c);
            const double small = std::sqrt(
                std::max(0.0, (s1 - std::sqrt(std::max(0.0, s1 * s1 - 4 * det * det))) / 2));
            least = std::min(least, small);
        }
    return scale * least;
}

} // namespace grivo::vision
