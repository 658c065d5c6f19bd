#pragma once
// A long book as it is scanned fold by fold: cut into pieces along its length, each piece
// overlapping the one before, each printed as a scan shows it (the cardboard running past the
// image's top and bottom, but at the book's start and end), some turned on the glass.

#include "drawn_book.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace grivo::test {

// The cardboard from y0 to y0 + h mm of the book printed at `dpi` on a sheet of its own (white
// margins of 10 mm all round).
inline Printed print_part(const DrawnBook& d, double y0, double h, double dpi) {
    Printed out;
    out.dpi = dpi;
    out.plan = score::book_pages(d.drawn.width_mm, h, score::PageFormat::Long);
    out.page = out.plan.pages.at(0);
    out.page.y0 = y0;
    const double k = dpi / 25.4;
    QImage img(static_cast<int>(std::ceil(out.plan.sheet_w * k)),
               static_cast<int>(std::ceil(out.plan.sheet_h * k)), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(k, k);
        config::NoteNames names;
        config::build_note_names(names, true);
        paint_sheet(p, d.drawn, out.plan, out.page, {}, BookLayers::Full, "livre", names);
    }
    const QImage g = img.convertToFormat(QImage::Format_Grayscale8);
    out.grey = cv::Mat(g.height(), g.width(), CV_8U);
    for (int y = 0; y < g.height(); ++y)
        std::copy_n(g.constScanLine(y), g.width(), out.grey.ptr<unsigned char>(y));
    return out;
}

// The whole book as the judge of a reading sees it (nothing drawn).
inline Printed whole_book(const DrawnBook& d) {
    Printed out;
    out.plan = score::book_pages(d.drawn.width_mm, d.drawn.extent_mm, score::PageFormat::Long);
    out.page = out.plan.pages.at(0);
    return out;
}

// The book in `n` pieces, each overlapping the one before by `overlap` mm, at `dpi`; piece k
// turned by turn_deg[k] degrees (when given) about its middle, still showing every column of
// its stretch of the book.
inline std::vector<cv::Mat> pieces(const DrawnBook& d, int n, double overlap, double dpi,
                                   const std::vector<double>& turn_deg = {}) {
    const double length = d.drawn.extent_mm, width = d.drawn.width_mm;
    const double each = (length + (n - 1) * overlap) / n;
    constexpr double kPi = 3.14159265358979323846;
    std::vector<cv::Mat> out;
    for (int k = 0; k < n; ++k) {
        const double a = k * (each - overlap), b = std::min(length, a + each);
        const double deg = static_cast<std::size_t>(k) < turn_deg.size() ? turn_deg[k] : 0;
        // Printed a little longer when turned, so that the corners still show cardboard.
        const double more = std::abs(std::sin(deg * kPi / 180)) * width / 2 + 1;
        const double p0 = std::max(0.0, a - more), p1 = std::min(length, b + more);
        const Printed part = print_part(d, p0, p1 - p0, dpi);
        const cv::Point2d mid = part.px(width / 2, (a + b) / 2);
        const cv::Mat turn = cv::getRotationMatrix2D(
            cv::Point2f(static_cast<float>(mid.x), static_cast<float>(mid.y)), deg, 1.0);
        cv::Mat m = part.grey;
        if (deg != 0)
            cv::warpAffine(part.grey, m, turn, part.grey.size(), cv::INTER_LINEAR,
                           cv::BORDER_CONSTANT, cv::Scalar(255));
        // The rows that show cardboard a to b at every column once turned; the sheet's own
        // margin above the book's start and below its end.
        auto row = [&](double x, double y) {
            const cv::Point2d q = part.px(x, y);
            return turn.at<double>(1, 0) * q.x + turn.at<double>(1, 1) * q.y +
                   turn.at<double>(1, 2);
        };
        const double r0 = std::min(row(0, a), row(width, a)),
                     r1 = std::max(row(0, b), row(width, b));
        const int from = k == 0 ? 0 : std::max(0, static_cast<int>(std::floor(r0)));
        const int to = k == n - 1 ? m.rows : std::min(m.rows, static_cast<int>(std::ceil(r1)) + 1);
        out.push_back(m.rowRange(from, to).clone());
    }
    return out;
}

// A piece (not turned) of `pieces` laid on a dark table for a photo: the white of the sheet
// beside the cardboard, and above the book's start and below its end, is the table's.
inline cv::Mat on_table_piece(const cv::Mat& piece, const DrawnBook& d, double dpi, bool first,
                              bool last, unsigned char table = 70) {
    const double k = dpi / 25.4;
    const double margin = score::book_pages(d.drawn.width_mm, 10, score::PageFormat::Long).margin;
    const int x0 = static_cast<int>(std::lround(margin * k));
    const int x1 = static_cast<int>(std::lround((margin + d.drawn.width_mm) * k));
    const int edge = static_cast<int>(std::lround(margin * k));
    cv::Mat m = piece.clone();
    m.colRange(0, std::min(x0, m.cols)).setTo(table);
    m.colRange(std::min(x1, m.cols), m.cols).setTo(table);
    if (first) m.rowRange(0, std::min(edge, m.rows)).setTo(table);
    if (last) m.rowRange(std::max(0, m.rows - edge), m.rows).setTo(table);
    return m;
}

} // namespace grivo::test
