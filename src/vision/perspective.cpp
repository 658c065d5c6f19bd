#include "vision/perspective.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace grivo::vision {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The largest new image a frame may make, against the old one: a perspective that would
// spread the image farther is no camera's.
constexpr double kLargestGrowth = 3;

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
    const cv::Matx33d& p = P;
    const cv::Matx22d J(1 - m.x * p(2, 0), -m.x * p(2, 1), -m.y * p(2, 0), 1 - m.y * p(2, 1));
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
    std::vector<cv::Point2d> pts = {{0, 0},
                                    {old_size.width - 1.0, 0},
                                    {0, old_size.height - 1.0},
                                    {old_size.width - 1.0, old_size.height - 1.0}};
    if (const auto r = holding(to_new, pts, old_size)) return *r;
    return {cv::Matx33d::eye(), old_size};
}

Reframe rows_true(cv::Size old_size, const Across& across, double stretch, double shear) {
    // y' = top + (stretch (y - top) / k + shear (x - a) / b) k, k = |b| pixels per mm.
    const double k = std::abs(across.b), t = across.top;
    const double sx = shear * k / across.b;
    const cv::Matx33d to_new(1, 0, 0, //
                             sx, stretch, t - stretch * t - sx * across.a, 0, 0, 1);
    std::vector<cv::Point2d> pts = {{0, 0},
                                    {old_size.width - 1.0, 0},
                                    {0, old_size.height - 1.0},
                                    {old_size.width - 1.0, old_size.height - 1.0}};
    if (const auto r = holding(to_new, pts, old_size)) return *r;
    return {cv::Matx33d::eye(), old_size};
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
