#pragma once
// The cut lines of a book for a cutter that reads only DXF: AutoCAD R12 ASCII (AC1009), in
// millimetres, drawn from the book's geometry. The outline of the cardboard is one closed
// polyline on the layer CONTOUR, every opening one closed polyline on the layer DECOUPE. The
// drawing's y runs up the sheet as DXF has it: the book's start is at the top (y = extent).
//
// A kerf compensation k (mm) moves each cut by k / 2 so that what is left keeps its planned
// size: the outline outwards, the openings inwards.

#include "score/book_geometry.h"

#include <string>

namespace grivo::score {

// The text of the file (CR LF line ends, as DXF writers use); "" when the geometry has no book.
std::string book_dxf(const BookGeometry& g, double kerf_mm = 0);

// The rectangle of opening `o` as cut, kerf applied, in the book's mm (y down the book).
struct CutRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
CutRect opening_cut(const BookGeometry& g, const Opening& o, double kerf_mm);
CutRect outline_cut(const BookGeometry& g, double kerf_mm);

} // namespace grivo::score
