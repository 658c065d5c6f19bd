// A long book cut to the cutter's bed: where the pieces end (the farthest fold within the bed's
// length, else the length itself), and the cut lines of each piece read back: each piece within
// the bed, its openings and parts of openings together the book's, marks on every join.

#include "../support/part_tunes.h"
#include "config/parameter_fields.h"
#include "score/book_checks.h"
#include "score/book_pieces.h"
#include "score/conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace grivo::score;
using grivo::test::note_record;

namespace {

std::vector<std::pair<double, double>> spans(const std::vector<BookPiece>& pieces) {
    std::vector<std::pair<double, double>> out;
    for (const BookPiece& p : pieces)
        out.emplace_back(p.y0, p.y1);
    return out;
}

// A book of notes every 600 ms for a minute: about 2 m of cardboard.
BookGeometry long_book(double pas_plis_mm) {
    std::string listing;
    for (int k = 0; k < 100; ++k)
        listing += note_record(k * 600, 60 + (k % 5) * 2, k % 7 == 0 ? 900 : 200);
    listing += "HEAD ##10000  /m/Long.mid 60000\r\nENDF 9999999\r\n";
    ConversionInput in;
    in.settings = default_conversion_settings();
    std::istringstream text(listing);
    const ConversionResult r = conversion(in, text);
    BookSettings s = book_settings_from(grivo::config::default_field_text, r.duree_pas_ms);
    s.pas_plis_mm = pas_plis_mm;
    return book_geometry(r.punch_list, s);
}

} // namespace

TEST(BookPieces, CutAtTheFarthestFoldWithinTheBedElseAtItsLength) {
    using Spans = std::vector<std::pair<double, double>>;
    struct Case {
        double extent, bed;
        std::vector<double> folds;
        Spans pieces;
    };
    const Case cases[] = {
        {500, 600, {}, {{0, 500}}},                              // it fits: one piece
        {600, 600, {}, {{0, 600}}},                              // exactly
        {1500, 600, {}, {{0, 600}, {600, 1200}, {1200, 1500}}},  // no folds: at the length
        {1000, 600, {250, 500, 750}, {{0, 500}, {500, 1000}}},   // the farthest fold within 600
        {1000, 600, {600}, {{0, 600}, {600, 1000}}},             // a fold at the length itself
        {1300, 600, {700}, {{0, 600}, {600, 700}, {700, 1300}}}, // none within the first
        {900, 0, {300}, {{0, 900}}},                             // no bed length: one piece
    };
    for (const Case& c : cases)
        EXPECT_EQ(spans(morceaux_du_carton(c.extent, c.bed, c.folds)), c.pieces)
            << c.extent << " / " << c.bed;
}

TEST(BookPieces, ThePiecesTogetherAreTheBook) {
    for (const double pli : {0.0, 180.0}) {
        const BookGeometry g = long_book(pli);
        ASSERT_TRUE(g.ok()) << g.refus;
        ASSERT_GT(g.extent_mm, 1500);
        const double bed = 600;
        const auto pieces = morceaux_du_carton(g.extent_mm, bed, plis(g.pas_plis_mm, g.extent_mm));
        ASSERT_GE(pieces.size(), 3u);
        // Each opening's span along the book, put back from the pieces' parts.
        std::vector<std::pair<double, double>> parts;
        for (const BookPiece& p : pieces) {
            const PieceCuts c = decoupe_du_morceau(g, p, pieces.size(), 0);
            EXPECT_LE(c.length_mm, bed) << "piece " << p.number;
            EXPECT_DOUBLE_EQ(c.outline.y1 - c.outline.y0, p.y1 - p.y0);
            if (pli > 0 && p.number < static_cast<int>(pieces.size())) {
                EXPECT_DOUBLE_EQ(std::fmod(p.y1, pli), 0) << "cut at a fold";
            }
            // Three marks on each join, at the same places on both sides.
            const std::size_t joins = (p.number > 1) + (p.number < static_cast<int>(pieces.size()));
            EXPECT_EQ(c.reperes.size(), 3 * joins);
            for (const CutRect& r : c.openings) {
                EXPECT_GE(r.y0, p.number == 1 ? -g.punch_mm : 0.0);
                EXPECT_LE(r.y1, c.length_mm + (p.number == int(pieces.size()) ? g.punch_mm : 0));
                parts.emplace_back(r.x0 * 1000 + r.y0 + p.y0, r.x0 * 1000 + r.y1 + p.y0);
            }
        }
        // Parts that touch across a cut are one opening again.
        std::sort(parts.begin(), parts.end());
        std::vector<std::pair<double, double>> whole;
        for (const auto& part : parts)
            if (!whole.empty() && std::abs(whole.back().second - part.first) < 1e-9)
                whole.back().second = part.second;
            else
                whole.push_back(part);
        std::vector<std::pair<double, double>> book;
        for (const Opening& o : g.openings) {
            const CutRect r = opening_cut(g, o, 0);
            book.emplace_back(r.x0 * 1000 + r.y0, r.x0 * 1000 + r.y1);
        }
        std::sort(book.begin(), book.end());
        ASSERT_EQ(whole.size(), book.size());
        for (std::size_t i = 0; i < book.size(); ++i) {
            EXPECT_NEAR(whole[i].first, book[i].first, 1e-6);
            EXPECT_NEAR(whole[i].second, book[i].second, 1e-6);
        }
    }
}

TEST(BookPieces, APieceDxfHasItsMarksOnALayerOfTheirOwn) {
    const BookGeometry g = long_book(0);
    const auto pieces = morceaux_du_carton(g.extent_mm, 600, {});
    const std::string dxf = piece_dxf(decoupe_du_morceau(g, pieces[1], pieces.size(), 0.2));
    EXPECT_NE(dxf.find("REPERES"), std::string::npos);
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = dxf.find("\r\nLINE\r\n", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 6u) << "three marks on each of its two joins";
    // The whole book in one piece is the book's own file, byte for byte.
    const auto one = morceaux_du_carton(g.extent_mm, 0, {});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(piece_dxf(decoupe_du_morceau(g, one[0], 1, 0.2)), book_dxf(g, 0.2));
}
