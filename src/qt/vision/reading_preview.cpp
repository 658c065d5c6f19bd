/*
 * Turns the grey bytes of a preview into a drawable image and paints a reading over it, positions
 * being multiplied by `scale` to go from the scan's pixels to the preview's. Edges and tracks come
 * from the image's own reading; openings and doubtful holes come from the whole book and are
 * filtered by image index.
 */
#include "vision/reading_preview.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace grivo {

namespace {

QPointF at(const vision::ImagePoint& p, double scale) {
    return {p.x * scale, p.y * scale};
}

QPolygonF outline(const std::array<vision::ImagePoint, 4>& corners, double scale) {
    QPolygonF poly;
    for (const vision::ImagePoint& p : corners)
        poly << at(p, scale);
    return poly;
}

} // namespace

QImage image_apercu(const std::vector<unsigned char>& rows, int width, int height) {
    if (width <= 0 || height <= 0 || rows.size() < static_cast<std::size_t>(width) * height)
        return {};
    QImage grey(width, height, QImage::Format_Grayscale8);
    // Copied row by row because QImage pads its lines to 4 bytes: at a width of 421, each line
    // takes 424.
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.data() + static_cast<std::size_t>(y) * width, width, grey.scanLine(y));
    return grey.convertToFormat(QImage::Format_RGB32);
}

QImage apercu_lecture(const QImage& image, double scale, const vision::Reading& own,
                      const vision::Reading& book, int image_index, int chosen) {
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    // Strokes follow the preview's width: 2 pixels at 1000 wide, and no less than 1 below 500.
    const double line = std::max(1.0, out.width() / 500.0);
    p.setPen(QPen(QColor(40, 160, 60, 160), line * 0.6));
    for (const vision::TrackLine& t : own.tracks)
        p.drawLine(at(t.a, scale), at(t.b, scale));
    p.setPen(QPen(QColor(30, 80, 220), line * 1.5));
    for (const vision::EdgeRead* e : {&own.left, &own.right})
        p.drawLine(at(e->a, scale), at(e->b, scale));
    p.setPen(QPen(QColor(220, 30, 30), line));
    p.setBrush(QColor(220, 30, 30, 60));
    for (const vision::OpeningRead& o : book.openings)
        if (o.image == image_index) p.drawPolygon(outline(o.corners, scale));
    p.setBrush(Qt::NoBrush);
    for (std::size_t k = 0; k < book.doubtful.size(); ++k) {
        const vision::DoubtfulHole& d = book.doubtful[k];
        if (d.image != image_index) continue;
        // `chosen` indexes the whole list, so k counts holes of other images too. When `line` is
        // 2, the chosen hole gets an 8 pixel stroke and a margin of 16, the others 4 and 8.
        const bool thick = static_cast<int>(k) == chosen;
        p.setPen(QPen(QColor(255, 140, 0), line * (thick ? 4 : 2)));
        const QRectF box = outline(d.corners, scale).boundingRect();
        const double grow = line * (thick ? 8 : 4);
        p.drawEllipse(box.adjusted(-grow, -grow, grow, grow));
    }
    return out;
}

} // namespace grivo
