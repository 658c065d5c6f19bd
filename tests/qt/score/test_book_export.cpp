// The book exported at 1:1: hole positions in the SVG against the plan, pages of A4 in SVG and
// PDF, the long SVG for a laser cutter, and exports that cannot be made.

#include "book/book_export.h"
#include "config/note_names.h"
#include "config/parameter_fields.h"
#include "score/stops.h"
#include "svg_rects.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::score;

namespace {

// The design defaults: 0.83 mm a step, a 3 mm punch (p = 3, h = 2), track 6 plays note 60 at
// Position 108, 0.21 mm an X step.
BookGeometry geometry(const std::vector<std::pair<double, double>>& spans) {
    std::vector<std::string> entries;
    for (auto [a, b] : spans) {
        entries.push_back(note_start_entry(a, "00060", b));
        entries.push_back(note_end_entry(b, "00060"));
    }
    const PunchList plan = calcul_pas_y(PunchList(entries), 3).list;
    return book_geometry(
        plan, book_settings_from([](std::string_view n) { return config::default_field_text(n); },
                                 0.83 * 1000 / 60));
}

config::NoteNames names() {
    config::NoteNames n{};
    config::build_note_names(n, true);
    return n;
}

// Where the hole of step s lies on the sheet of the long SVG (10 mm margin), from the entry
// alone: at counter s the run has steps s - 2 to s + 1 under the punch, whose 3 mm square is
// centred there, half a step before s.
QRectF expected_hole(double first, double last) {
    const double x = 108 * 0.21 + 10;
    const double y0 = (first - 0.5) * 0.83 - 1.5 + 10, y1 = (last - 0.5) * 0.83 + 1.5 + 10;
    return QRectF(x - 1.5, y0, 3, y1 - y0);
}

void expect_near(const QRectF& got, const QRectF& want) {
    EXPECT_NEAR(got.left(), want.left(), 0.06);
    EXPECT_NEAR(got.top(), want.top(), 0.06);
    EXPECT_NEAR(got.width(), want.width(), 0.06);
    EXPECT_NEAR(got.height(), want.height(), 0.06);
}

} // namespace

TEST(BookExport, LongSvgHolesLieWhereThePlanPutsThem) {
    QTemporaryDir dir;
    const BookGeometry g = geometry({{74, 74}, {100, 100}, {200, 230}});
    ASSERT_TRUE(g.ok());
    const QString path = dir.filePath("livre.svg");
    const ExportResult r =
        exporter_carton(g, {path, ExportKind::Svg, PageFormat::Long, "livre"}, names());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.files, QStringList{path});

    const test::SvgSheet sheet = test::read_svg_rects(path);
    ASSERT_TRUE(sheet.ok);
    EXPECT_NEAR(sheet.width_mm, g.width_mm + 20, 0.1);
    EXPECT_NEAR(sheet.height_mm, g.extent_mm + 20, 0.1);
    // Cut lines: hairline strokes without fill, the openings red, the outline blue.
    EXPECT_TRUE(test::rects_of(sheet, "#1f1f1f").empty());
    const std::vector<test::SvgRect> holes = test::outlines_of(sheet, "#ff0000");
    ASSERT_EQ(holes.size(), 3u);
    expect_near(holes[0].mm, expected_hole(74, 74));
    expect_near(holes[1].mm, expected_hole(100, 100));
    expect_near(holes[2].mm, expected_hole(200, 230)); // the slot, its stops inside
    for (const test::SvgRect& h : holes)
        EXPECT_NEAR(h.stroke_mm, kHairlineMm, 1e-3);
    const std::vector<test::SvgRect> outline = test::outlines_of(sheet, "#0000ff");
    ASSERT_EQ(outline.size(), 1u);
    expect_near(outline[0].mm, QRectF(10, 10, g.width_mm, g.extent_mm));

    // A kerf of 0.2 mm: each opening cut 0.1 mm inside, the outline 0.1 mm outside.
    ExportRequest kerf{path, ExportKind::Svg, PageFormat::Long, "livre"};
    kerf.kerf_mm = 0.2;
    ASSERT_TRUE(exporter_carton(g, kerf, names()).ok);
    const test::SvgSheet cut = test::read_svg_rects(path);
    const std::vector<test::SvgRect> inside = test::outlines_of(cut, "#ff0000");
    ASSERT_EQ(inside.size(), 3u);
    expect_near(inside[2].mm, expected_hole(200, 230).adjusted(0.1, 0.1, -0.1, -0.1));
    const std::vector<test::SvgRect> around = test::outlines_of(cut, "#0000ff");
    ASSERT_EQ(around.size(), 1u);
    expect_near(around[0].mm,
                QRectF(10, 10, g.width_mm, g.extent_mm).adjusted(-0.1, -0.1, 0.1, 0.1));
}

TEST(BookExport, NothingIsPrintedNearTheEdgeOfAPage) {
    // Long names (solfège, sharps, two-digit numbers) above the tracks, many pages and columns:
    // the sheets drawn at 10 pixels a millimetre have nothing within 5 mm of their edges.
    const BookGeometry g = geometry({{74, 74}, {1300, 1300}});
    for (const PageFormat format : {PageFormat::A4, PageFormat::A3}) {
        const PagePlan plan = book_pages(g.width_mm, g.extent_mm, format);
        for (const BookPage& page : plan.pages) {
            SCOPED_TRACE(page.number);
            constexpr double px = 10;
            QImage image(static_cast<int>(plan.sheet_w * px), static_cast<int>(plan.sheet_h * px),
                         QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                QPainter p(&image);
                p.scale(px, px);
                paint_sheet(p, g, plan, page, {}, BookLayers::Full,
                            "un titre assez long pour un livre de plusieurs mètres", names());
            }
            int inked = 0, near = 0;
            const int safe = static_cast<int>(kPrintSafe * px);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    if (image.pixel(x, y) == qRgb(255, 255, 255)) continue;
                    ++inked;
                    if (x < safe || y < safe || x >= image.width() - safe ||
                        y >= image.height() - safe)
                        ++near;
                }
            EXPECT_GT(inked, 0);
            EXPECT_EQ(near, 0);
        }
    }
}

TEST(BookExport, PagesOfA4InSvgAndPdf) {
    QTemporaryDir dir;
    // 1300 steps: about 1.08 m of cardboard, five A4 pages.
    const BookGeometry g = geometry({{74, 74}, {1300, 1300}});
    const PagePlan plan = book_pages(g.width_mm, g.extent_mm, PageFormat::A4);
    ASSERT_GT(plan.pages.size(), 1u);

    const ExportResult svg = exporter_carton(
        g, {dir.filePath("livre.svg"), ExportKind::Svg, PageFormat::A4, "livre"}, names());
    ASSERT_TRUE(svg.ok) << svg.message.toStdString();
    ASSERT_EQ(svg.files.size(), static_cast<qsizetype>(plan.pages.size()));
    EXPECT_EQ(svg.files.front(), dir.filePath("livre-01.svg"));
    for (const QString& f : svg.files) {
        const test::SvgSheet sheet = test::read_svg_rects(f);
        ASSERT_TRUE(sheet.ok) << f.toStdString();
        EXPECT_NEAR(sheet.width_mm, plan.sheet_w, 0.1);
        EXPECT_NEAR(sheet.height_mm, plan.sheet_h, 0.1);
        // Nothing of the cardboard is drawn outside the page's frame.
        for (const test::SvgRect& r : sheet.rects) {
            if (r.fill.compare("#f3e3c3", Qt::CaseInsensitive) == 0) {
                EXPECT_LE(r.mm.bottom(), plan.sheet_h - plan.margin - plan.caption + 0.05);
                EXPECT_GE(r.mm.top(), plan.margin + plan.header - 0.05);
            }
        }
    }
    // The first hole on page 1, the last on the last page, at the page's own offset.
    const auto last = test::rects_of(test::read_svg_rects(svg.files.back()), "#1f1f1f");
    ASSERT_EQ(last.size(), 1u);
    const BookPage& page = plan.pages.back();
    EXPECT_NEAR(last[0].top(), (1300 - 0.5) * 0.83 - 1.5 - page.y0 + 10 + plan.header, 0.06);

    const QString pdf = dir.filePath("livre.pdf");
    const ExportResult p =
        exporter_carton(g, {pdf, ExportKind::Pdf, PageFormat::A4, "livre"}, names());
    ASSERT_TRUE(p.ok) << p.message.toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                  bytes.count("/Type /Page "),
              static_cast<qsizetype>(plan.pages.size()));
}

TEST(BookExport, ExportsThatCannotBeMadeSayWhyAndLeaveNoFile) {
    QTemporaryDir dir;
    const BookGeometry g = geometry({{74, 74}});
    const QString missing = dir.filePath("absent/livre.svg");
    ExportResult r = exporter_carton(g, {missing, ExportKind::Svg, PageFormat::Long, ""}, names());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith("Export impossible : " + missing)) << r.message.toStdString();

    // A PDF page longer than readers accept: pages or SVG instead.
    const BookGeometry longBook = geometry({{74, 74}, {7000, 7000}});
    const QString pdf = dir.filePath("long.pdf");
    r = exporter_carton(longBook, {pdf, ExportKind::Pdf, PageFormat::Long, ""}, names());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.indexOf("A4 ou A3"), -1);
    EXPECT_FALSE(QFile::exists(pdf));
    // An existing file stays whole when the new one cannot be written.
    const QString kept = dir.filePath("garde.svg");
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ancien");
    }
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    r = exporter_carton(g, {kept, ExportKind::Svg, PageFormat::Long, ""}, names());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!r.ok) { // root writes anywhere: nothing to check then
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "ancien");
    }
}

TEST(BookExport, PageFilesAreNumberedWithEnoughDigits) {
    EXPECT_EQ(page_file("/a/livre.svg", 3, 12), "/a/livre-03.svg");
    EXPECT_EQ(page_file("/a/livre.svg", 7, 120), "/a/livre-007.svg");
    EXPECT_EQ(page_file("/a/livre", 1, 2), "/a/livre-01");
}
