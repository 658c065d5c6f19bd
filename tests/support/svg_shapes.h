#pragma once
// Every shape of an SVG file written by QSvgGenerator (rect, path, polyline, polygon, circle,
// ellipse, line) with the fill it is drawn with (its own or its enclosing groups'), and the
// lines (two-point polylines) in millimetres of the sheet, transforms applied: what a hand-punch
// template or a cutter's file holds, read back.

#include <QFile>
#include <QLineF>
#include <QRegularExpression>
#include <QString>
#include <QTransform>
#include <QXmlStreamReader>
#include <vector>

namespace grivo::test {

struct SvgShapes {
    bool ok = false;
    double width_mm = 0, height_mm = 0;
    std::vector<QString> filled; // element names of the shapes drawn with a fill
    std::vector<QLineF> lines;   // in mm of the sheet
    int texts = 0;
};

inline SvgShapes read_svg_shapes(const QString& path) {
    SvgShapes out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return out;
    QXmlStreamReader xml(&file);
    struct Group {
        QTransform t;
        QString fill = QStringLiteral("#000000"); // SVG's own default
    };
    std::vector<Group> stack{{}};
    QTransform toMm;
    static const QRegularExpression matrix(
        R"(matrix\(([-\d.e]+),([-\d.e]+),([-\d.e]+),([-\d.e]+),([-\d.e]+),([-\d.e]+)\))");
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            stack.pop_back();
            continue;
        }
        if (!xml.isStartElement()) continue;
        const auto a = xml.attributes();
        Group g = stack.back();
        const QString name = xml.name().toString();
        if (name == u"svg") {
            out.width_mm = a.value("width").toString().remove("mm").toDouble();
            out.height_mm = a.value("height").toString().remove("mm").toDouble();
            const QStringList box = a.value("viewBox").toString().split(' ');
            if (box.size() == 4)
                toMm = QTransform::fromScale(out.width_mm / box[2].toDouble(),
                                             out.height_mm / box[3].toDouble());
            out.ok = true;
        }
        if (a.hasAttribute("fill")) g.fill = a.value("fill").toString();
        if (a.hasAttribute("transform")) {
            const auto m = matrix.match(a.value("transform").toString());
            if (m.hasMatch())
                g.t = QTransform(m.captured(1).toDouble(), m.captured(2).toDouble(),
                                 m.captured(3).toDouble(), m.captured(4).toDouble(),
                                 m.captured(5).toDouble(), m.captured(6).toDouble()) *
                      g.t;
        }
        static const QStringList shapes = {"rect",   "path",    "polyline", "polygon",
                                           "circle", "ellipse", "line"};
        if (shapes.contains(name) && g.fill != u"none") out.filled.push_back(name);
        if (name == u"text") ++out.texts;
        if (name == u"polyline") {
            const QStringList points = a.value("points").toString().split(' ', Qt::SkipEmptyParts);
            if (points.size() == 2) {
                const QStringList p0 = points[0].split(','), p1 = points[1].split(',');
                const QTransform t = g.t * toMm;
                out.lines.push_back(t.map(QLineF(p0.value(0).toDouble(), p0.value(1).toDouble(),
                                                 p1.value(0).toDouble(), p1.value(1).toDouble())));
            }
        }
        stack.push_back(g);
    }
    if (xml.hasError()) out.ok = false;
    return out;
}

} // namespace grivo::test
