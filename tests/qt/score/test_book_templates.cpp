// The book for hands and for the cutter's bed, read back from the files: the hand-punch template
// (pages with nothing filled, each punch's centre marked, the joins of the sheets marked), and
// the cut lines in pieces (each piece within the bed, their openings together the book's, marks
// on their joins), in SVG and DXF.

#include "book/book_export.h"
#include "config/note_names.h"
#include "config/parameter_fields.h"
#include "score/book_pieces.h"
#include "score/stops.h"
#include "svg_rects.h"
#include "svg_shapes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace grivo;
using namespace grivo::score;

namespace {

// Notes of track 6 (note 60) at these steps, slots where a span is longer, as the design
// defaults convert them: 0.83 mm a step, a 3 mm punch.
BookGeometry geometry(const std::vector<std::pair<double, double>>& spans, double plis_mm = 0) {
    std::vector<std::string> entries;
    for (auto [a, b] : spans) {
        entries.push_back(note_start_entry(a, "00060", b));
        entries.push_back(note_end_entry(b, "00060"));
    }
    const PunchList plan = calcul_pas_y(PunchList(entries), 3).list;
    BookSettings s = book_settings_from(
        [](std::string_view n) { return config::default_field_text(n); }, 0.83 * 1000 / 60);
    s.pas_plis_mm = plis_mm;
    return book_geometry(plan, s);
}

// About 2 m of cardboard: holes every 20 steps, a slot every 100.
BookGeometry long_book(double plis_mm = 0) {
    std::vector<std::pair<double, double>> spans;
    for (double s = 10; s < 2500; s += 20)
        spans.emplace_back(s, static_cast<int>(s) % 100 == 10 ? s + 12 : s);
    return geometry(spans, plis_mm);
}

config::NoteNames names() {
    config::NoteNames n{};
    config::build_note_names(n, true);
    return n;
}

// The lines of a centre mark: 2 x kCentreGabaritMm long, across or along the book.
int centre_marks(const test::SvgShapes& s) {
    int n = 0;
    for (const QLineF& l : s.lines)
        n += std::abs(l.length() - 2 * kCentreGabaritMm) < 0.01;
    return n;
}

} // namespace

TEST(BookTemplates, TheHandPunchPagesFillNothingAndMarkEachPunch) {
    QTemporaryDir dir;
    // A short book on one page: every punch's centre is on it.
    const BookGeometry g = geometry({{74, 74}, {100, 100}, {200, 230}});
    ASSERT_TRUE(g.ok());
    ExportRequest one{dir.filePath("gabarit.svg"), ExportKind::Svg, PageFormat::A4, "air"};
    one.gabarit = true;
    const ExportResult r = exporter_carton(g, one, names());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    ASSERT_EQ(r.files.size(), 1);
    const test::SvgShapes page = test::read_svg_shapes(r.files.front());
    ASSERT_TRUE(page.ok);
    EXPECT_EQ(page.filled, std::vector<QString>{}) << "white pages: nothing filled";
    EXPECT_EQ(centre_marks(page), 2 * static_cast<int>(g.punches.size()));
    EXPECT_GT(page.texts, 0) << "the track names, the page's caption";
    // The same book printed in full fills its holes.
    ExportRequest full = one;
    full.gabarit = false;
    full.path = dir.filePath("plein.svg");
    const ExportResult f = exporter_carton(g, full, names());
    ASSERT_TRUE(f.ok);
    EXPECT_FALSE(test::read_svg_shapes(f.files.front()).filled.empty());

    // A long book on many pages: nothing filled anywhere, the joins marked by crosses.
    ExportRequest many{dir.filePath("long.svg"), ExportKind::Svg, PageFormat::A4, "long"};
    many.gabarit = true;
    const ExportResult m = exporter_carton(long_book(), many, names());
    ASSERT_TRUE(m.ok) << m.message.toStdString();
    ASSERT_GT(m.files.size(), 3);
    for (const QString& file : m.files) {
        const test::SvgShapes s = test::read_svg_shapes(file);
        ASSERT_TRUE(s.ok) << file.toStdString();
        EXPECT_EQ(s.filled, std::vector<QString>{}) << file.toStdString();
        int joins = 0;
        for (const QLineF& l : s.lines)
            joins += std::abs(l.length() - 3.0) < 0.01; // the arms of a join's cross
        EXPECT_GE(joins, 4) << file.toStdString();
        // Nothing within the printers' margin.
        for (const QLineF& l : s.lines)
            for (const QPointF& p : {l.p1(), l.p2()}) {
                EXPECT_GE(p.x(), kPrintSafe - 1e-6);
                EXPECT_GE(p.y(), kPrintSafe - 1e-6);
                EXPECT_LE(p.x(), s.width_mm - kPrintSafe + 1e-6);
                EXPECT_LE(p.y(), s.height_mm - kPrintSafe + 1e-6);
            }
    }
    // A PDF template is written too.
    ExportRequest pdf{dir.filePath("gabarit.pdf"), ExportKind::Pdf, PageFormat::A3, "air"};
    pdf.gabarit = true;
    ASSERT_TRUE(exporter_carton(g, pdf, names()).ok);
    QFile written(pdf.path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("%PDF"));
}

TEST(BookTemplates, TheCutLinesInPiecesWithinTheBedAreTogetherTheBook) {
    QTemporaryDir dir;
    for (const double plis_mm : {0.0, 250.0}) {
        SCOPED_TRACE(plis_mm);
        const BookGeometry g = long_book(plis_mm);
        ASSERT_GT(g.extent_mm, 1800);
        const double bed = 600;
        ExportRequest svg{dir.filePath("coupe.svg"), ExportKind::Svg, PageFormat::Long, "long"};
        svg.longueur_max_mm = bed;
        const ExportResult r = exporter_carton(g, svg, names());
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        ASSERT_GE(r.files.size(), 4);
        EXPECT_EQ(r.files.front(), dir.filePath("coupe-01.svg"));
        // The openings of the pieces, put back along the book: a piece's sheet is its length
        // and two margins.
        std::vector<std::pair<double, double>> parts;
        double y0 = 0;
        for (const QString& file : r.files) {
            const test::SvgSheet sheet = test::read_svg_rects(file);
            const test::SvgShapes shapes = test::read_svg_shapes(file);
            ASSERT_TRUE(sheet.ok && shapes.ok) << file.toStdString();
            EXPECT_EQ(shapes.filled, std::vector<QString>{}) << file.toStdString();
            const auto outline = test::outlines_of(sheet, "#0000ff");
            ASSERT_EQ(outline.size(), 1u);
            const double length = outline[0].mm.height();
            EXPECT_LE(length, bed + 0.01) << file.toStdString();
            EXPECT_NEAR(sheet.height_mm, length + 2 * kPageMargin, 0.1);
            for (const test::SvgRect& h : test::outlines_of(sheet, "#ff0000"))
                parts.emplace_back(h.mm.top() - kPageMargin + y0, h.mm.bottom() - kPageMargin + y0);
            // Marks on each join: three where it meets the piece before, three the next.
            const bool first = file == r.files.front(), last = file == r.files.back();
            int marks = 0;
            for (const QLineF& l : shapes.lines)
                marks += std::abs(l.length() - kLongueurRepere) < 0.01;
            EXPECT_EQ(marks, 3 * ((first ? 0 : 1) + (last ? 0 : 1))) << file.toStdString();
            if (plis_mm > 0 && !last) {
                const double cut = std::fmod(y0 + length, plis_mm);
                EXPECT_NEAR(std::min(cut, plis_mm - cut), 0, 0.05) << "cut at a fold";
            }
            y0 += length;
        }
        EXPECT_NEAR(y0, g.extent_mm, 0.05);
        // Parts cut in two at a join make one opening again.
        std::sort(parts.begin(), parts.end());
        std::vector<std::pair<double, double>> whole;
        for (const auto& p : parts) {
            if (!whole.empty() && std::abs(whole.back().second - p.first) < 0.02)
                whole.back().second = p.second;
            else
                whole.push_back(p);
        }
        ASSERT_EQ(whole.size(), g.openings.size()) << parts.size();
        for (std::size_t i = 0; i < whole.size(); ++i) {
            EXPECT_NEAR(whole[i].first, g.openings[i].y0, 0.06) << i;
            EXPECT_NEAR(whole[i].second, g.openings[i].y1, 0.06) << i;
        }

        // The same pieces in DXF: as many files, each its outline within the bed.
        ExportRequest dxf{dir.filePath("coupe.dxf"), ExportKind::Dxf, PageFormat::Long, "long"};
        dxf.longueur_max_mm = bed;
        const ExportResult d = exporter_carton(g, dxf, names());
        ASSERT_TRUE(d.ok) << d.message.toStdString();
        ASSERT_EQ(d.files.size(), r.files.size());
        for (const QString& file : d.files) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray text = f.readAll();
            EXPECT_TRUE(text.contains("AC1009"));
            // The layer's entry, then one outline: its polyline, four vertices and its end.
            EXPECT_EQ(text.count("\r\nCONTOUR\r\n"), 7);
        }
    }
    // A book that fits is one file under its own name, as without a bed.
    const BookGeometry small = geometry({{74, 74}, {200, 230}});
    ExportRequest one{dir.filePath("petit.svg"), ExportKind::Svg, PageFormat::Long, "petit"};
    one.longueur_max_mm = 600;
    EXPECT_EQ(exporter_carton(small, one, names()).files, QStringList{one.path});
}
