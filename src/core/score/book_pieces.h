#pragma once
// A long book cut to the cutter's bed: pieces no longer than the bed, cut at the fold nearest
// under that length from the start of each piece (the book is folded there anyway), or at the
// length itself when no fold lies within it. An opening a cut crosses is cut in two, each piece
// its part. Each piece carries alignment marks on the edges it shares with its neighbours: short
// lines across the join at the same places on both pieces, on a layer of their own (a cutter
// marks them rather than cuts), so that the pieces are put back edge to edge as the book was.

#include "score/book_dxf.h"
#include "score/book_geometry.h"

#include <string>
#include <vector>

namespace grivo::score {

// The bed's length when the operator gave none (mm).
inline constexpr double kLongueurTableParDefaut = 600;
// Length of an alignment mark across a join, mm.
inline constexpr double kLongueurRepere = 5;

struct BookPiece {
    int number = 1;        // 1.., from the start of the book
    double y0 = 0, y1 = 0; // along the book, mm
};

// The pieces of a book `extent_mm` long for a bed `longueur_max_mm` long, the folds at `plis`
// (mm from the start, ascending). One piece, the whole book, when it fits or when the bed's
// length is not positive.
std::vector<BookPiece> morceaux_du_carton(double extent_mm, double longueur_max_mm,
                                          const std::vector<double>& plis);

struct CutLine {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// What a cutter cuts of one piece, in the piece's own mm (y from its near edge, as the book's):
// the outline (kerf outwards), the openings or their parts within the piece (kerf inwards) and
// the alignment marks of its joins.
struct PieceCuts {
    double width_mm = 0, length_mm = 0; // the piece, kerf left out
    CutRect outline;
    std::vector<CutRect> openings;
    std::vector<CutLine> reperes;
};
PieceCuts decoupe_du_morceau(const BookGeometry& g, const BookPiece& piece, std::size_t pieces,
                             double kerf_mm);

// The DXF text of a piece: as book_dxf writes a whole book, the marks on the layer REPERES.
std::string piece_dxf(const PieceCuts& c);

} // namespace grivo::score
