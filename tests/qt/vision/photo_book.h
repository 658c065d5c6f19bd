#pragma once
// What a hand-held camera does to a printed page of a book: the page seen from a point above
// it, the camera turned away from straight down, the page itself not quite flat (a fold that
// bows towards the lens), the light coming from one side. The picture is worked out ray by
// ray: each pixel of the photo looks along its ray to the page's surface and takes the
// printed page's brightness there.

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace grivo::test {

struct Camera {
    double tilt_deg = 0;  // turned from looking straight down at the page
    double axis_deg = 0;  // about an axis in the page's plane, this far from the page's width
    double dpi = 150;     // pixels per inch on the page at its centre
    double view_deg = 60; // the lens' field of view along the page's length
    double bow_mm = 0;    // the page bowed towards the lens by this much at the middle of...
    double bow_y0_mm = 0; // ...the stretch of the sheet (mm from its top) from here
    double bow_y1_mm = 0; // to here, flat beyond
    unsigned char background = 70; // the table around the page
};

// The photo of `sheet` (printed at `sheet_dpi`) taken with `cam`.
inline cv::Mat photographed(const cv::Mat& sheet, double sheet_dpi, const Camera& cam) {
    constexpr double kPi = 3.14159265358979323846;
    const double to_px = sheet_dpi / 25.4;
    const double w_mm = sheet.cols / to_px, h_mm = sheet.rows / to_px;
    // The camera looks at the page's centre from far enough that the page's length fills the
    // view; it turns about that centre.
    const double distance = 0.5 * h_mm / std::tan(cam.view_deg * kPi / 360) * 1.15;
    const double f = distance * cam.dpi / 25.4; // pixels: at the centre, `dpi` on the page
    const double t = cam.tilt_deg * kPi / 180, a = cam.axis_deg * kPi / 180;
    // Rotation by t about the axis (cos a, sin a, 0): world X along the width, Y along the
    // length (both on the page, Y down the sheet), Z away from the camera.
    const double ux = std::cos(a), uy = std::sin(a);
    const double c = std::cos(t), s = std::sin(t), C = 1 - c;
    const cv::Matx33d R(c + ux * ux * C, ux * uy * C, uy * s,  //
                        uy * ux * C, c + uy * uy * C, -ux * s, //
                        -uy * s, ux * s, c);
    const cv::Vec3d centre(w_mm / 2, h_mm / 2, 0);
    const cv::Vec3d eye = centre + R * cv::Vec3d(0, 0, -distance);
    // The page's surface: lifted towards the lens by a smooth bow over its stretch.
    auto lift = [&](double y) {
        if (cam.bow_mm == 0 || y <= cam.bow_y0_mm || y >= cam.bow_y1_mm) return 0.0;
        const double u = (y - cam.bow_y0_mm) / (cam.bow_y1_mm - cam.bow_y0_mm);
        return cam.bow_mm * std::pow(std::sin(kPi * u), 2);
    };
    // Where a pixel's ray meets the page (mm of the sheet), and the frame of the photo: the
    // page's corners seen, with a border of table.
    auto ray = [&](double u, double v) { return R * cv::Vec3d(u / f, v / f, 1); };
    auto hit = [&](const cv::Vec3d& d, double& x, double& y) {
        double z = 0;
        for (int k = 0; k < 6; ++k) {
            const double step = (z - eye[2]) / d[2];
            x = eye[0] + step * d[0];
            y = eye[1] + step * d[1];
            z = -lift(y);
        }
    };
    auto seen = [&](double x, double y) { // the photo's pixel (from its centre) of a page point
        const cv::Vec3d q = R.t() * (cv::Vec3d(x, y, -lift(y)) - eye);
        return cv::Point2d(f * q[0] / q[2], f * q[1] / q[2]);
    };
    double u0 = 1e18, v0 = 1e18, u1 = -1e18, v1 = -1e18;
    for (double x : {0.0, w_mm})
        for (int k = 0; k <= 16; ++k) {
            const cv::Point2d p = seen(x, h_mm * k / 16);
            u0 = std::min(u0, p.x);
            u1 = std::max(u1, p.x);
            v0 = std::min(v0, p.y);
            v1 = std::max(v1, p.y);
        }
    const double border = 8 * cam.dpi / 25.4;
    u0 -= border;
    v0 -= border;
    const int cols = static_cast<int>(std::ceil(u1 + border - u0));
    const int rows = static_cast<int>(std::ceil(v1 + border - v0));
    cv::Mat mx(rows, cols, CV_32F), my(rows, cols, CV_32F);
    for (int r = 0; r < rows; ++r)
        for (int q = 0; q < cols; ++q) {
            double x = 0, y = 0;
            hit(ray(q + u0, r + v0), x, y);
            mx.at<float>(r, q) = static_cast<float>(x * to_px - 0.5);
            my.at<float>(r, q) = static_cast<float>(y * to_px - 0.5);
        }
    // The sheet softened to the photo's resolution first: a pixel of the photo sees an area.
    cv::Mat soft;
    const double sigma = std::max(0.0, 0.5 * (sheet_dpi / cam.dpi - 1));
    if (sigma > 0.2)
        cv::GaussianBlur(sheet, soft, cv::Size(0, 0), sigma);
    else
        soft = sheet;
    cv::Mat out;
    cv::remap(soft, out, mx, my, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(cam.background));
    return out;
}

// The cardboard of a printed page laid on a table: everything of the sheet around the
// cardboard (its margins, the names of the tracks, the page number) is the table's.
inline cv::Mat on_table(const cv::Mat& sheet, const cv::Point2d& top_left,
                        const cv::Point2d& bottom_right, unsigned char table) {
    cv::Mat out(sheet.size(), CV_8U, cv::Scalar(table));
    const cv::Rect card(cv::Point(static_cast<int>(std::lround(top_left.x)),
                                  static_cast<int>(std::lround(top_left.y))),
                        cv::Point(static_cast<int>(std::lround(bottom_right.x)),
                                  static_cast<int>(std::lround(bottom_right.y))));
    sheet(card).copyTo(out(card));
    return out;
}

// Light from one side of the photo (the side at `from_deg`, 0 the left, 90 the top): full
// there, falling evenly to `least` of it on the far side.
inline cv::Mat lit_from_one_side(const cv::Mat& m, double from_deg, double least) {
    constexpr double kPi = 3.14159265358979323846;
    const double dx = std::cos(from_deg * kPi / 180), dy = std::sin(from_deg * kPi / 180);
    double lo = 1e18, hi = -1e18;
    for (int y : {0, m.rows - 1})
        for (int x : {0, m.cols - 1}) {
            lo = std::min(lo, x * dx + y * dy);
            hi = std::max(hi, x * dx + y * dy);
        }
    cv::Mat out(m.size(), CV_8U);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
            const double u = (x * dx + y * dy - lo) / (hi - lo); // 0 on the lit side
            const double light = 1 - (1 - least) * u;
            out.at<unsigned char>(y, x) =
                cv::saturate_cast<unsigned char>(m.at<unsigned char>(y, x) * light);
        }
    return out;
}

} // namespace grivo::test
