/*
 * Turns a book, or one piece of it, into the group code and value pairs of an R12 DXF text. Both
 * entry points append to one Dxf buffer in the same order: head, outline, openings, then tail,
 * with a piece's marks last before the tail. The geometry counts y down the book, so every y is
 * subtracted from `top`, the length of what is drawn. For a whole book the kerf is applied here,
 * while a piece's rectangles are drawn as they come.
 */
#include "score/book_dxf.h"

#include "score/book_pieces.h"

#include <cstdio>

namespace grivo::score {

namespace {

class Dxf {
public:
    void pair(int code, const std::string& value) {
        text_ += std::to_string(code) + "\r\n" + value + "\r\n";
    }
    void number(int code, double value) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", value);
        pair(code, buf);
    }
    // Group codes go up by ten from one axis to the next: base 10 gives 10, 20 and 30, base 11
    // (the far end of a LINE) gives 11, 21 and 31.
    void point(double x, double y, int base = 10) {
        number(base, x);
        number(base + 10, y);
        number(base + 20, 0);
    }
    std::string& text() { return text_; }

private:
    std::string text_;
};

// A closed polyline of four vertices (the old POLYLINE / VERTEX / SEQEND of R12).
void rectangle(Dxf& d, const char* layer, const CutRect& r, double top) {
    d.pair(0, "POLYLINE");
    d.pair(8, layer);
    d.pair(66, "1");
    d.point(0, 0);
    d.pair(70, "1"); // closed
    // With top = 1000, an opening from y0 = 100 to y1 = 130 is drawn from 900 down to 870.
    const double ys[] = {top - r.y0, top - r.y1};
    const std::pair<double, double> corners[] = {
        {r.x0, ys[0]}, {r.x1, ys[0]}, {r.x1, ys[1]}, {r.x0, ys[1]}};
    for (const auto& [x, y] : corners) {
        d.pair(0, "VERTEX");
        d.pair(8, layer);
        d.point(x, y);
    }
    d.pair(0, "SEQEND");
    d.pair(8, layer);
}

void layer(Dxf& d, const char* name, int colour) {
    d.pair(0, "LAYER");
    d.pair(2, name);
    d.pair(70, "0");
    d.pair(62, std::to_string(colour));
    d.pair(6, "CONTINUOUS");
}

void line(Dxf& d, const char* layer, const CutLine& l, double top) {
    d.pair(0, "LINE");
    d.pair(8, layer);
    d.point(l.x0, top - l.y0);
    d.point(l.x1, top - l.y1, 11);
}

// Everything before the entities: the header with the drawing's extent and the layers.
void head(Dxf& d, const CutRect& outline, double top, bool reperes) {
    d.pair(0, "SECTION");
    d.pair(2, "HEADER");
    d.pair(9, "$ACADVER");
    d.pair(1, "AC1009");
    d.pair(9, "$INSUNITS");
    d.pair(70, "4"); // millimetres
    d.pair(9, "$EXTMIN");
    // The flip swaps the ends: the outline's largest y gives the drawing's smallest.
    d.point(outline.x0, top - outline.y1);
    d.pair(9, "$EXTMAX");
    d.point(outline.x1, top - outline.y0);
    d.pair(0, "ENDSEC");
    d.pair(0, "SECTION");
    d.pair(2, "TABLES");
    d.pair(0, "TABLE");
    d.pair(2, "LAYER");
    // Must equal the number of layer() calls that follow.
    d.pair(70, reperes ? "3" : "2");
    layer(d, "CONTOUR", 5);              // blue
    layer(d, "DECOUPE", 1);              // red
    if (reperes) layer(d, "REPERES", 3); // green: marked, not cut
    d.pair(0, "ENDTAB");
    d.pair(0, "ENDSEC");
    d.pair(0, "SECTION");
    d.pair(2, "ENTITIES");
}

void tail(Dxf& d) {
    d.pair(0, "ENDSEC");
    d.pair(0, "EOF");
}

} // namespace

CutRect opening_cut(const BookGeometry& g, const Opening& o, double kerf_mm) {
    // Punch 3 mm and kerf 0.2 mm give half = 1.4: an opening centred on x = 50 is cut from 48.6 to
    // 51.4.
    const double half = g.punch_mm / 2 - kerf_mm / 2;
    return {o.x_mm - half, o.y0 + kerf_mm / 2, o.x_mm + half, o.y1 - kerf_mm / 2};
}

CutRect outline_cut(const BookGeometry& g, double kerf_mm) {
    const double k = kerf_mm / 2;
    return {-k, -k, g.width_mm + k, g.extent_mm + k};
}

std::string book_dxf(const BookGeometry& g, double kerf_mm) {
    if (!g.ok()) return {};
    const CutRect outline = outline_cut(g, kerf_mm);
    const double top = g.extent_mm;
    Dxf d;
    head(d, outline, top, false);
    rectangle(d, "CONTOUR", outline, top);
    for (const Opening& o : g.openings)
        rectangle(d, "DECOUPE", opening_cut(g, o, kerf_mm), top);
    tail(d);
    // text() returns a reference to the member, so without the move the whole text would be
    // copied.
    return std::move(d.text());
}

std::string piece_dxf(const PieceCuts& c) {
    const double top = c.length_mm;
    Dxf d;
    head(d, c.outline, top, !c.reperes.empty());
    rectangle(d, "CONTOUR", c.outline, top);
    for (const CutRect& r : c.openings)
        rectangle(d, "DECOUPE", r, top);
    for (const CutLine& l : c.reperes)
        line(d, "REPERES", l, top);
    tail(d);
    return std::move(d.text());
}

} // namespace grivo::score
