/*
 * Reads the SVG in one streaming pass with a stack of inherited drawing state. Each start element
 * copies its parent's entry, overrides it with its own attributes and pushes it; each end element
 * pops it. A rectangle is recorded with the state reached at that point, mapped through the
 * accumulated transform and then the viewBox scale. The two filters at the end pick rectangles of
 * a finished sheet by colour.
 */
#pragma once
// The rectangles of an SVG file written by QSvgGenerator, in millimetres of the sheet: every
// <rect> with the fill and the stroke of its enclosing groups and their transforms applied
// (matrix(a,b,c,d,e,f) and the viewBox against the width and height in mm).

#include <QFile>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QTransform>
#include <QXmlStreamReader>
#include <vector>

namespace grivo::test {

struct SvgRect {
    QRectF mm;
    QString fill;
    QString stroke;
    double stroke_mm = 0; // stroke-width in mm of the sheet (the transforms' scale applied)
};

struct SvgSheet {
    // True only when an <svg> element was seen and the XML was read to its end without error;
    // after an error, rects may still hold the part read before it.
    bool ok = false;
    double width_mm = 0, height_mm = 0;
    std::vector<SvgRect> rects;
};

inline SvgSheet read_svg_rects(const QString& path) {
    SvgSheet sheet;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return sheet;
    QXmlStreamReader xml(&file);
    struct Group {
        QTransform t;
        QString fill;
        QString stroke;
        double strokeWidth = 0;
    };
    // The first entry stands for the state outside the root element, so back() is valid from the
    // first element on.
    std::vector<Group> stack{{}};
    QTransform toMm;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            Group g = stack.back();
            if (xml.name() == u"svg") {
                sheet.width_mm = a.value("width").toString().remove("mm").toDouble();
                sheet.height_mm = a.value("height").toString().remove("mm").toDouble();
                const QStringList box = a.value("viewBox").toString().split(' ');
                // Scale from user units to millimetres: a width of 210mm over a viewBox 2100 wide
                // gives 0.1 mm per unit.
                if (box.size() == 4)
                    toMm = QTransform::fromScale(sheet.width_mm / box[2].toDouble(),
                                                 sheet.height_mm / box[3].toDouble());
                sheet.ok = true;
            }
            if (a.hasAttribute("fill")) g.fill = a.value("fill").toString();
            if (a.hasAttribute("stroke")) g.stroke = a.value("stroke").toString();
            if (a.hasAttribute("stroke-width"))
                g.strokeWidth = a.value("stroke-width").toString().toDouble();
            if (a.hasAttribute("transform")) {
                static const QRegularExpression matrix(
                    R"(matrix\(([-\d.e]+),([-\d.e]+),([-\d.e]+),([-\d.e]+),([-\d.e]+),([-\d.e]+)\))");
                const auto m = matrix.match(a.value("transform").toString());
                // In a QTransform product the left factor acts first, so the element's own matrix
                // comes before those of its ancestors. With a translation of 10 inside a group
                // scaled by 2, x = 5 becomes 15, then 30.
                if (m.hasMatch())
                    g.t = QTransform(m.captured(1).toDouble(), m.captured(2).toDouble(),
                                     m.captured(3).toDouble(), m.captured(4).toDouble(),
                                     m.captured(5).toDouble(), m.captured(6).toDouble()) *
                          g.t;
            }
            if (xml.name() == u"rect") {
                const QRectF r(a.value("x").toDouble(), a.value("y").toDouble(),
                               a.value("width").toDouble(), a.value("height").toDouble());
                const QTransform t = g.t * toMm;
                // The stroke width takes the horizontal scale alone: a width of 5 at 0.1 mm per
                // unit gives 0.5 mm.
                sheet.rects.push_back({t.mapRect(r), g.fill, g.stroke, g.strokeWidth * t.m11()});
            }
            stack.push_back(g);
        } else if (xml.isEndElement()) {
            stack.pop_back();
        }
    }
    if (xml.hasError()) sheet.ok = false;
    return sheet;
}

// Rectangles of one fill colour.
inline std::vector<QRectF> rects_of(const SvgSheet& sheet, const QString& fill) {
    // Case is ignored, so "#FF0000" also finds "#ff0000"; the order of the file is kept.
    std::vector<QRectF> out;
    for (const SvgRect& r : sheet.rects)
        if (r.fill.compare(fill, Qt::CaseInsensitive) == 0) out.push_back(r.mm);
    return out;
}

// Rectangles drawn as lines of one stroke colour, without fill.
inline std::vector<SvgRect> outlines_of(const SvgSheet& sheet, const QString& stroke) {
    std::vector<SvgRect> out;
    for (const SvgRect& r : sheet.rects)
        if (r.stroke.compare(stroke, Qt::CaseInsensitive) == 0 && r.fill == "none")
            out.push_back(r);
    return out;
}

} // namespace grivo::test
