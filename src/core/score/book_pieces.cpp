#include "score/book_pieces.h"

#include <algorithm>

namespace grivo::score {

std::vector<BookPiece> morceaux_du_carton(double extent_mm, double longueur_max_mm,
                                          const std::vector<double>& plis) {
    std::vector<BookPiece> out;
    if (!(longueur_max_mm > 0) || !(extent_mm > longueur_max_mm)) {
        out.push_back({1, 0, std::max(0.0, extent_mm)});
        return out;
    }
    double y0 = 0;
    while (extent_mm - y0 > longueur_max_mm) {
        const double limit = y0 + longueur_max_mm;
        double cut = limit; // no fold within it: at the length itself
        // The farthest fold within the bed's length from this piece's start.
        for (const double f : plis)
            if (f > y0 && f <= limit) cut = f;
        out.push_back({static_cast<int>(out.size()) + 1, y0, cut});
        y0 = cut;
    }
    out.push_back({static_cast<int>(out.size()) + 1, y0, extent_mm});
    return out;
}

PieceCuts decoupe_du_morceau(const BookGeometry& g, const BookPiece& piece, std::size_t pieces,
                             double kerf_mm) {
    PieceCuts c;
    c.width_mm = g.width_mm;
    c.length_mm = piece.y1 - piece.y0;
    const double k = kerf_mm / 2;
    c.outline = {-k, -k, g.width_mm + k, c.length_mm + k};
    const bool first = piece.number == 1;
    const bool last = static_cast<std::size_t>(piece.number) >= pieces;
    for (const Opening& o : g.openings) {
        CutRect r = opening_cut(g, o, kerf_mm);
        // Cut where the piece ends; the book's own ends are left as the book has them.
        if (!first) r.y0 = std::max(r.y0, piece.y0);
        if (!last) r.y1 = std::min(r.y1, piece.y1);
        if (!(r.y1 > r.y0)) continue;
        if (!first && r.y1 <= piece.y0) continue;
        if (!last && r.y0 >= piece.y1) continue;
        c.openings.push_back({r.x0, r.y0 - piece.y0, r.x1, r.y1 - piece.y0});
    }
    // Marks across each join, at the same places on both pieces: a tenth of the width in from
    // each side, and the middle.
    const double xs[] = {g.width_mm * 0.1, g.width_mm * 0.5, g.width_mm * 0.9};
    const double reach = std::min(kLongueurRepere, c.length_mm / 2);
    for (const double x : xs) {
        if (!first) c.reperes.push_back({x, 0, x, reach});
        if (!last) c.reperes.push_back({x, c.length_mm - reach, x, c.length_mm});
    }
    return c;
}

} // namespace grivo::score
