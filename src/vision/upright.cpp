#include "vision/upright.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace grivo::vision {

namespace {

constexpr double kPi = 3.14159265358979323846;

cv::Matx33d full(const cv::Matx23d& m) {
    return {m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2), 0, 0, 1};
}

// The energy of the projection of `strips` (column sums of bands of rows) along lines of slant
// tan(angle): lines of the image along that slant pile up into sharp peaks.
double projection_energy(const cv::Mat& strips, double strip_rows, double angle_deg,
                         std::vector<double>& bins) {
    const double t = std::tan(angle_deg * kPi / 180);
    const int cols = strips.cols, rows = strips.rows;
    const double middle = (rows - 1) / 2.0;
    const int pad = static_cast<int>(std::ceil(std::abs(t) * strip_rows * rows / 2)) + 2;
    bins.assign(static_cast<std::size_t>(cols + 2 * pad), 0.0);
    for (int r = 0; r < rows; ++r) {
        const float* s = strips.ptr<float>(r);
        const double shift = -(r - middle) * strip_rows * t + pad;
        const int whole = static_cast<int>(std::floor(shift));
        const double frac = shift - whole;
        double* b = bins.data() + whole;
        for (int x = 0; x < cols; ++x) {
            b[x] += s[x] * (1 - frac);
            b[x + 1] += s[x] * frac;
        }
    }
    double e = 0;
    for (double v : bins)
        e += v * v;
    return e;
}

} // namespace

cv::Mat turn(const cv::Mat& grey, Sens sens, cv::Matx23d& to_source) {
    const double w = grey.cols - 1, h = grey.rows - 1;
    cv::Mat out;
    switch (sens) {
    case Sens::DebutEnHaut:
        to_source = {1, 0, 0, 0, 1, 0};
        return grey;
    case Sens::DebutEnBas:
        cv::rotate(grey, out, cv::ROTATE_180);
        to_source = {-1, 0, w, 0, -1, h};
        return out;
    case Sens::DebutAGauche: // the left of the image goes up
        cv::rotate(grey, out, cv::ROTATE_90_CLOCKWISE);
        to_source = {0, 1, 0, -1, 0, h};
        return out;
    case Sens::DebutADroite: // the right of the image goes up
        cv::rotate(grey, out, cv::ROTATE_90_COUNTERCLOCKWISE);
        to_source = {0, -1, w, 1, 0, 0};
        return out;
    }
    to_source = {1, 0, 0, 0, 1, 0};
    return grey;
}

double slant_deg(const cv::Mat& turned) {
    // About 800 columns are plenty to see a slant to a fiftieth of a degree.
    const int factor = std::max(1, turned.cols / 800);
    cv::Mat small;
    if (factor > 1)
        cv::resize(turned, small, cv::Size(turned.cols / factor, turned.rows / factor), 0, 0,
                   cv::INTER_AREA);
    else
        small = turned;
    cv::Mat f;
    small.convertTo(f, CV_32F);
    cv::Mat gx;
    cv::Sobel(f, gx, CV_32F, 1, 0, 3);
    gx = cv::abs(gx);
    // Bands of 4 rows: along a slant of 6 degrees a line moves less than half a pixel in one.
    constexpr int kBand = 4;
    const int bands = gx.rows / kBand;
    if (bands < 4 || gx.cols < 8) return 0;
    cv::Mat strips(bands, gx.cols, CV_32F, cv::Scalar(0));
    for (int y = 0; y < bands * kBand; ++y)
        strips.row(y / kBand) += gx.row(y);
    std::vector<double> bins;
    auto best_in = [&](double from, double to, double step) {
        double best = from, top = -1;
        for (double a = from; a <= to + 1e-9; a += step) {
            const double e = projection_energy(strips, kBand, a, bins);
            if (e > top) {
                top = e;
                best = a;
            }
        }
        return best;
    };
    const double coarse = best_in(-6, 6, 0.25);
    return best_in(coarse - 0.3, coarse + 0.3, 0.02);
}

Upright straighten(const cv::Mat& turned, const cv::Matx23d& turned_to_source, double angle_deg) {
    Upright u;
    u.angle_deg = angle_deg;
    const double a = angle_deg * kPi / 180, c = std::cos(a), s = std::sin(a);
    const double w = turned.cols, h = turned.rows;
    const int W = static_cast<int>(std::ceil(w * c + h * std::abs(s)));
    const int H = static_cast<int>(std::ceil(h * c + w * std::abs(s)));
    // Cubic interpolation: a thin bridge of cardboard (a third of a millimetre, a pixel and a
    // quarter at 100 dpi) keeps its contrast through the turn.
    // A point of the straightened image back to the turned one: the book's direction (0, 1)
    // becomes (sin a, cos a), centre on centre.
    const double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0, tx = (w - 1) / 2.0, ty = (h - 1) / 2.0;
    const cv::Matx23d to_turned(c, s, tx - c * cx - s * cy, -s, c, ty + s * cx - c * cy);
    cv::warpAffine(turned, u.grey, cv::Mat(to_turned), cv::Size(W, H),
                   cv::INTER_CUBIC | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    const cv::Mat inside(turned.size(), CV_8U, cv::Scalar(255));
    cv::warpAffine(inside, u.valid, cv::Mat(to_turned), cv::Size(W, H),
                   cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(0));
    u.to_turned = full(to_turned);
    u.to_source = full(turned_to_source) * u.to_turned;
    return u;
}

Upright warped(const cv::Mat& turned, const cv::Matx23d& turned_to_source,
               const cv::Matx33d& to_turned, cv::Size size) {
    Upright u;
    cv::warpPerspective(turned, u.grey, cv::Mat(to_turned), size,
                        cv::INTER_CUBIC | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    const cv::Mat inside(turned.size(), CV_8U, cv::Scalar(255));
    cv::warpPerspective(inside, u.valid, cv::Mat(to_turned), size,
                        cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                        cv::Scalar(0));
    u.to_turned = to_turned;
    u.to_source = full(turned_to_source) * to_turned;
    return u;
}

Upright spread_out(const cv::Mat& turned, const Upright& u, std::vector<double> spreads,
                   double about) {
    Upright out;
    out.to_turned = u.to_turned;
    out.to_source = u.to_source;
    out.angle_deg = u.angle_deg;
    out.grey.create(u.grey.size(), CV_8U);
    out.valid.create(u.grey.size(), CV_8U);
    const cv::Mat inside(turned.size(), CV_8U, cv::Scalar(255));
    // In bands of rows, so that the maps of a large image stay small.
    constexpr int kBand = 256;
    cv::Mat mx, my;
    for (int y0 = 0; y0 < u.grey.rows; y0 += kBand) {
        const int rows = std::min(kBand, u.grey.rows - y0);
        mx.create(rows, u.grey.cols, CV_32F);
        my.create(rows, u.grey.cols, CV_32F);
        for (int r = 0; r < rows; ++r) {
            float* px = mx.ptr<float>(r);
            float* py = my.ptr<float>(r);
            const int y = y0 + r;
            const double s = spreads[static_cast<std::size_t>(y)];
            for (int x = 0; x < u.grey.cols; ++x) {
                const ImagePoint t = Upright::apply(u.to_turned, about + (x - about) * s, y);
                px[x] = static_cast<float>(t.x);
                py[x] = static_cast<float>(t.y);
            }
        }
        cv::Mat grey = out.grey.rowRange(y0, y0 + rows), valid = out.valid.rowRange(y0, y0 + rows);
        cv::remap(turned, grey, mx, my, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
        cv::remap(inside, valid, mx, my, cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(0));
    }
    out.spreads = std::move(spreads);
    out.about = about;
    return out;
}

} // namespace grivo::vision
