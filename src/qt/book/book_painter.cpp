/*
 * Draws a book in millimetres, x across the cardboard and y along its length, for printed pages
 * and for cutters. paint_sheet places one page on its sheet and calls paint_book, which draws the
 * full view, the cut lines or the template depending on the layers; paint_piece draws cuts that
 * were computed beforehand. The helpers fetch the marks near an area as an index range, and most
 * of them clip the shapes themselves. They leave their pen and brush set on the painter, so the
 * public painting functions wrap their work in save and restore.
 */
#include "book/book_painter.h"

#include "score/book_checks.h"
#include "score/book_dxf.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace grivo {

namespace {

namespace c = book_colours;

// A width of 0 gives a cosmetic pen, one device pixel wide at any scale; another width is in
// millimetres and scales with the drawing.
QPen thin(const QColor& colour, double pen_mm, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(colour, pen_mm, style);
    pen.setCosmetic(pen_mm == 0);
    return pen;
}

// Rectangles and lines are cut to the area asked for: an SVG file knows no clipping.
void fill(QPainter& p, const QRectF& r, const QRectF& area) {
    // The intersection is empty when the two do not meet, and also for a rectangle without height
    // or width, so neither draws anything.
    const QRectF cut = r & area;
    if (!cut.isEmpty()) p.drawRect(cut);
}

// A line exactly on the area's edge is kept, so a mark on the joint of two pages shows on both.
// The ends are cut to the area: 0 to 150 in an area from 100 to 300 draws 100 to 150.
void hline(QPainter& p, double x0, double x1, double y, const QRectF& area) {
    if (y < area.top() || y > area.bottom()) return;
    x0 = std::max(x0, area.left());
    x1 = std::min(x1, area.right());
    if (x0 < x1) p.drawLine(QPointF(x0, y), QPointF(x1, y));
}

void vline(QPainter& p, double x, double y0, double y1, const QRectF& area) {
    if (x < area.left() || x > area.right()) return;
    y0 = std::max(y0, area.top());
    y1 = std::min(y1, area.bottom());
    if (y0 < y1) p.drawLine(QPointF(x, y0), QPointF(x, y1));
}

// The edges of `r` that lie in the area: a page shows no edge where it cuts a rectangle.
void outline(QPainter& p, const QRectF& r, const QRectF& area) {
    hline(p, r.left(), r.right(), r.top(), area);
    hline(p, r.left(), r.right(), r.bottom(), area);
    vline(p, r.left(), r.top(), r.bottom(), area);
    vline(p, r.right(), r.top(), r.bottom(), area);
}

// A cross centred on `at`, arms `arm` long, where it lies in the area.
void cross(QPainter& p, QPointF at, double arm, const QRectF& area) {
    hline(p, at.x() - arm, at.x() + arm, at.y(), area);
    vline(p, at.x(), at.y() - arm, at.y() + arm, area);
}

// `x` and `y` are the centre: with a 3 mm punch, (10, 20) gives a square from (8.5, 18.5) to
// (11.5, 21.5).
QRectF punch_square(const score::BookGeometry& g, double x, double y) {
    const double half = g.punch_mm / 2;
    return {x - half, y - half, g.punch_mm, g.punch_mm};
}

// Needs both bounds; with one missing nothing counts as outside. Touching a bound is inside: for
// bounds 100 to 200, steps 90 to 100 are inside and 201 to 210 outside.
bool outside(const BookRunState& run, long first, long last) {
    if (!run.start_step || !run.end_step) return false;
    return last < *run.start_step || first > *run.end_step;
}

QRectF cut_rect(const score::CutRect& r) {
    return QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
}

// The cut lines: each opening as a closed line, the kerf inside it.
void paint_cuts(QPainter& p, const score::BookGeometry& g, const QRectF& area, double kerf_mm) {
    const score::IndexRange r = score::openings_between(g, area.top(), area.bottom());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c::coupe, kHairlineMm));
    for (std::size_t i = r.begin; i < r.end; ++i) {
        const score::Opening& o = g.openings[i];
        // The index range may hold openings that do not reach the area, so each one is tested
        // again.
        if (o.y1 < area.top() || o.y0 > area.bottom()) continue;
        // Drawn whole even where it passes the area, since clipping would add a false cut line at
        // the area's edge.
        p.drawRect(cut_rect(score::opening_cut(g, o, kerf_mm)));
    }
}

void paint_openings(QPainter& p, const score::BookGeometry& g, const QRectF& area,
                    const BookRunState& run) {
    const score::IndexRange r = score::openings_between(g, area.top(), area.bottom());
    p.setPen(Qt::NoPen);
    for (std::size_t i = r.begin; i < r.end; ++i) {
        const score::Opening& o = g.openings[i];
        if (o.y1 < area.top() || o.y0 > area.bottom()) continue;
        // `first` and `count` address punches_by_track, whose entries are indices into `punches`.
        // With first 40 and count 3 the opening runs over entries 40 to 42. An opening must hold
        // at least one punch, or the last index would fall before its first.
        const long first = g.punches[g.punches_by_track[o.first]].step;
        const long last = g.punches[g.punches_by_track[o.first + o.count - 1]].step;
        // The colour goes by the whole opening: it changes only when every step from first to last
        // lies outside the bounds.
        p.setBrush(outside(run, first, last) ? c::hors_bornes : c::trou);
        const double half = g.punch_mm / 2;
        fill(p, QRectF(o.x_mm - half, o.y0, g.punch_mm, o.y1 - o.y0), area);
    }
}

// Punched squares over their openings, and the stops across the slots.
void paint_punches(QPainter& p, const score::BookGeometry& g, const QRectF& area,
                   const BookRunState& run, double pen_mm) {
    const score::IndexRange r = score::punches_between(g, area.top(), area.bottom());
    if (run.punched) {
        p.setPen(Qt::NoPen);
        p.setBrush(c::perfore);
        // The flags follow the order of `punches`. The list may be shorter; punches past its end
        // are left as not punched.
        for (std::size_t i = r.begin; i < r.end && i < run.punched->size(); ++i)
            if ((*run.punched)[i])
                fill(p, punch_square(g, g.punches[i].x_mm, g.punches[i].y_mm), area);
    }
    // The stops come after the squares, which would otherwise cover them.
    p.setPen(thin(c::arret, pen_mm));
    const double half = g.punch_mm / 2;
    for (std::size_t i = r.begin; i < r.end; ++i) {
        const score::Punch& k = g.punches[i];
        if (k.at_stop) hline(p, k.x_mm - half, k.x_mm + half, k.y_mm, area);
    }
}

// Bridges are painted as filled rectangles over what is there, so they have to come after the
// openings they cross.
void paint_bridges(QPainter& p, const score::BookGeometry& g, const QRectF& area) {
    const score::IndexRange r = score::bridges_between(g, area.top(), area.bottom());
    p.setPen(Qt::NoPen);
    p.setBrush(c::pont);
    const double half = g.punch_mm / 2;
    for (std::size_t i = r.begin; i < r.end; ++i) {
        const score::Bridge& b = g.bridges[i];
        fill(p, QRectF(b.x_mm - half, b.y0, g.punch_mm, b.y1 - b.y0), area);
    }
}

void across(QPainter& p, const score::BookGeometry& g, double y, const QRectF& area) {
    hline(p, 0, g.width_mm, y, area);
}

// Draws from the baseline's start at `at`, with `size_mm` as the font size. Font and transform are
// restored, so the caller's state is untouched.
void text_mm(QPainter& p, QPointF at, const QString& text, double size_mm, bool vertical = false,
             const QColor& colour = Qt::black) {
    p.save();
    // A font's size is taken in the painter's units at the device's resolution; here a unit is
    // a millimetre.
    QFont f("DejaVu Sans");
    // A point size becomes size * dpi / 72 device units, and this is the inverse: at 254 dpi, 1.8
    // gives 0.51 points, which is 1.8 units, and the painter's scale makes each unit a millimetre.
    f.setPointSizeF(size_mm * 72 / p.device()->logicalDpiY());
    p.setFont(f);
    p.setPen(colour);
    // Moved first, then turned, so that the text pivots on `at`; the other order would swing the
    // position itself around the origin. Turned by -90 degrees, it reads upwards.
    p.translate(at);
    if (vertical) p.rotate(-90);
    p.drawText(QPointF(0, 0), text);
    p.restore();
}

// The template for punching by hand: lines only.
void paint_template(QPainter& p, const score::BookGeometry& g, const QRectF& area) {
    const double length = g.extent_mm;
    p.setBrush(Qt::NoBrush);
    // Track lines are grey and half as thick, so that the black outlines and centre crosses stand
    // out from them.
    p.setPen(thin(QColor(170, 170, 170), kTraitGabaritMm / 2));
    // The area may reach past either end of the cardboard; the track lines stop at 0 and at its
    // length.
    const double top = std::max(0.0, area.top()), bottom = std::min(length, area.bottom());
    for (const score::BookTrack& t : g.tracks)
        if (top < bottom) vline(p, t.x_mm, top, bottom, area);
    p.setPen(thin(Qt::black, kTraitGabaritMm));
    outline(p, QRectF(0, 0, g.width_mm, length), area);
    const double half = g.punch_mm / 2;
    const score::IndexRange o = score::openings_between(g, area.top(), area.bottom());
    for (std::size_t i = o.begin; i < o.end; ++i) {
        const score::Opening& k = g.openings[i];
        outline(p, QRectF(k.x_mm - half, k.y0, g.punch_mm, k.y1 - k.y0), area);
    }
    const score::IndexRange r = score::punches_between(g, area.top(), area.bottom());
    for (std::size_t i = r.begin; i < r.end; ++i)
        cross(p, QPointF(g.punches[i].x_mm, g.punches[i].y_mm), kCentreGabaritMm, area);
    p.setPen(thin(c::pli, kTraitGabaritMm, Qt::DashDotLine));
    for (double y : score::plis(g.pas_plis_mm, length))
        across(p, g, y, area);
    p.setPen(thin(c::longueur, kTraitGabaritMm));
    // length_mm gets a line of its own, while the outline above and the folds go by extent_mm.
    across(p, g, g.length_mm, area);
}

} // namespace

// Draws the cuts exactly as given, with no clipping and no kerf of its own. The painter must
// already be in millimetres; the shift by `margin` leaves that much free before the piece's
// origin.
void paint_piece(QPainter& p, const score::PieceCuts& cuts, double margin) {
    p.save();
    p.translate(margin, margin);
    p.setBrush(Qt::NoBrush);
    const auto rect = [](const score::CutRect& r) {
        return QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
    };
    p.setPen(QPen(c::contour, kHairlineMm));
    p.drawRect(rect(cuts.outline));
    p.setPen(QPen(c::coupe, kHairlineMm));
    for (const score::CutRect& r : cuts.openings)
        p.drawRect(rect(r));
    p.setPen(QPen(c::repere, kHairlineMm));
    for (const score::CutLine& l : cuts.reperes)
        p.drawLine(QPointF(l.x0, l.y0), QPointF(l.x1, l.y1));
    p.restore();
}

// Later marks cover earlier ones, so the order of the calls below is part of the result. `run`,
// `pen_mm` and the filled colours matter to the full view only: the other two layers have their
// own line widths and return early.
void paint_book(QPainter& p, const score::BookGeometry& g, const QRectF& area,
                const BookRunState& run, BookLayers layers, double pen_mm, double kerf_mm) {
    // A refused geometry draws nothing and leaves the painter as it was.
    if (!g.ok()) return;
    p.save();
    const double length = g.extent_mm;
    if (layers == BookLayers::Gabarit) {
        paint_template(p, g, area);
        p.restore();
        return;
    }
    if (layers == BookLayers::Cut) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c::contour, kHairlineMm));
        // The outline is not clipped to the area, so it stays one closed line.
        p.drawRect(cut_rect(score::outline_cut(g, kerf_mm)));
        paint_cuts(p, g, area, kerf_mm);
        p.restore();
        return;
    }
    const QRectF carton(0, 0, g.width_mm, length);
    p.setPen(thin(c::bord, pen_mm));
    p.setBrush(QBrush(c::carton));
    fill(p, carton, area);
    p.setPen(thin(c::piste, pen_mm));
    const double top = std::max(0.0, area.top()), bottom = std::min(length, area.bottom());
    for (const score::BookTrack& t : g.tracks)
        if (t.x_mm >= area.left() && t.x_mm <= area.right() && top < bottom)
            p.drawLine(QPointF(t.x_mm, top), QPointF(t.x_mm, bottom));
    // Openings first, then the punched squares and stops on top of them, then the bridges across
    // the slots.
    paint_openings(p, g, area, run);
    paint_punches(p, g, area, run, pen_mm);
    paint_bridges(p, g, area);
    // Folds are twice as thick as the other lines, 0.2 mm for a pen of 0.1. A width of 0 is kept
    // apart to show that it stays cosmetic.
    p.setPen(thin(c::pli, pen_mm == 0 ? 0 : pen_mm * 2, Qt::DashDotLine));
    for (double y : score::plis(g.pas_plis_mm, length))
        across(p, g, y, area);
    p.setPen(thin(c::longueur, pen_mm));
    across(p, g, g.length_mm, area);
    p.setPen(thin(c::bornes, pen_mm, Qt::DashLine));
    // Each bound is drawn on its own, even when the other is missing, unlike the colouring of
    // openings, which needs both.
    if (run.start_step) across(p, g, score::punch_centre_mm(g, *run.start_step), area);
    if (run.end_step) across(p, g, score::punch_centre_mm(g, *run.end_step), area);
    // Drawn last so that no other mark hides it.
    if (run.head) paint_head(p, g, *run.head, pen_mm);
    p.restore();
}

// `head` is in machine steps on both axes, not millimetres: x = 200 with an x step of 0.05 mm
// gives 10 mm. There is no area here, so the line runs over the full width whatever the caller is
// showing.
void paint_head(QPainter& p, const score::BookGeometry& g, QPointF head, double pen_mm) {
    const double x = head.x() * g.x_step_mm;
    const double y = score::punch_centre_mm(g, head.y());
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(thin(c::tete, pen_mm, Qt::DotLine));
    p.drawLine(QPointF(0, y), QPointF(g.width_mm, y));
    QPen square = thin(c::tete, pen_mm == 0 ? 2 : pen_mm * 3);
    square.setCosmetic(pen_mm == 0);
    p.setPen(square);
    p.drawRect(punch_square(g, x, y));
    p.restore();
}

// A negative note gives a dash, and a note without a name gives its number alone. Any other note
// must be a valid index into the table of names.
QString track_label(const score::BookTrack& t, const config::NoteNames& nom_note) {
    if (t.note < 0) return QStringLiteral("—");
    const QString name = QString::fromStdString(nom_note[static_cast<std::size_t>(t.note)]);
    return name.isEmpty() ? QString::number(t.note) : name + " " + QString::number(t.note);
}

// Works in millimetres with the sheet's corner as origin. After the first shift the origin is the
// page's corner inside the margins, and the bands, labels and caption are all placed from there.
void paint_sheet(QPainter& p, const score::BookGeometry& g, const score::PagePlan& plan,
                 const score::BookPage& page, const BookRunState& run, BookLayers layers,
                 const QString& title, const config::NoteNames& nom_note, double kerf_mm) {
    const double m = plan.margin;
    const QRectF shown(page.x0, page.y0, page.w, page.h);
    p.save();
    p.translate(m, m + plan.header);
    p.save();
    // Brings the page's part of the book to that corner: with page.y0 = 280, a margin of 10 and a
    // header of 8, the book's y = 280 lands 18 mm down the sheet.
    p.translate(-page.x0, -page.y0);
    paint_book(p, g, shown, run, layers, 0.1, kerf_mm);
    p.restore();
    // Nothing but cut lines may be on this sheet, so it ends before the bands, labels and caption.
    if (layers == BookLayers::Cut) {
        p.restore();
        return;
    }
    // The bands shared with the neighbouring pages, tinted, their inner edge dashed out into
    // the margins, short of the edge where printers cut. A template is not tinted: its joins
    // are marked by a cross at each end of the dashed line.
    const bool gabarit = layers == BookLayers::Gabarit;
    // An alpha of 40 out of 255 lets the drawing show through the tint.
    const QColor band(21, 101, 192, 40);
    p.setPen(thin(c::bornes, 0.2, Qt::DashLine));
    // How far the dashed lines run into the margin: with a margin of 10 and a safe border of 5 it
    // is 4 mm. It is 0 when the margin leaves no room.
    const double out = std::max(0.0, m - score::kPrintSafe - 1);
    auto mark_band = [&](const QRectF& r, QPointF a, QPointF b) {
        if (!gabarit) {
            p.fillRect(r, band);
            p.drawLine(a, b);
            return;
        }
        p.drawLine(a, b);
        p.save();
        p.setPen(thin(Qt::black, kTraitGabaritMm));
        // The crosses lie in the margins, outside the page's own area, so they get one large
        // enough to cut nothing.
        const QRectF everywhere(-1e6, -1e6, 2e6, 2e6);
        // Inside the dashed line's ends, so that nothing nears the sheet's edge.
        const double arm = std::min(1.5, out / 2);
        // A step of one arm's length from `a` towards `b`. For a line from -4 to 194 and an arm of
        // 1.5, the crosses sit at -2.5 and 192.5, and the first reaches back just to -4. The floor
        // of 1e-9 avoids a division by zero when both ends coincide.
        const QPointF along = (b - a) / std::max(1e-9, QLineF(a, b).length()) * arm;
        for (const QPointF at : {a + along, b - along})
            cross(p, at, arm, everywhere);
        p.restore();
    };
    const double ov = plan.overlap;
    // A page marks the strip it shares with the page before at its top and the one shared with the
    // next at its bottom, so the same strip is marked on both sheets.
    if (page.overlap_y > 0)
        mark_band(QRectF(0, 0, page.w, ov), QPointF(-out, ov), QPointF(page.w + out, ov));
    // Rows count from 0, so the last one has no band below.
    if (page.row + 1 < plan.rows)
        mark_band(QRectF(0, page.h - ov, page.w, ov), QPointF(-out, page.h - ov),
                  QPointF(page.w + out, page.h - ov));
    // The same across the width: left for the column before, right for the next.
    if (page.overlap_x > 0)
        mark_band(QRectF(0, 0, ov, page.h), QPointF(ov, -out), QPointF(ov, page.h + out));
    if (page.col + 1 < plan.cols)
        mark_band(QRectF(page.w - ov, 0, ov, page.h), QPointF(page.w - ov, -out),
                  QPointF(page.w - ov, page.h + out));
    // Track labels above the cardboard, each made smaller if it would reach the safe border.
    const double room = m + plan.header - score::kPrintSafe - 0.8;
    for (const score::BookTrack& t : g.tracks) {
        const double x = t.x_mm - page.x0;
        // Both edges are included, so a track right on a joint is labelled on both pages.
        if (x < 0 || x > page.w) continue;
        const QString label = track_label(t, nom_note);
        double size = 1.8;
        QFont f("DejaVu Sans");
        f.setPointSizeF(size * 72 / p.device()->logicalDpiY());
        // At that size a device unit of the font is a millimetre of the painter.
        const double length = QFontMetricsF(f, p.device()).horizontalAdvance(label);
        // Shrinks in proportion: a label of 15 mm with 12 mm of room goes from 1.8 to 1.44. An
        // empty label is left out of the division.
        if (length > room && length > 0) size *= room / length;
        text_mm(p, QPointF(x + 0.7, -0.8), label, size, true);
    }
    // Below: page number, title, where the page lies, and a 100 mm bar to check the scale.
    const QString where =
        QString("%1 à %2 mm").arg(page.y0, 0, 'f', 0).arg(page.y0 + page.h, 0, 'f', 0);
    QString caption =
        QString::fromStdString(score::page_caption(page, plan)) + "   " + title + "   " + where;
    {
        QFont f("DejaVu Sans");
        f.setPointSizeF(2.6 * 72 / p.device()->logicalDpiY());
        // Shortened in the middle, so the page at the start and the position at the end are kept
        // and a long title gives way. The width runs from the left margin, where the caption
        // starts, to the safe border on the right.
        caption = QFontMetricsF(f, p.device())
                      .elidedText(caption, Qt::ElideMiddle, plan.sheet_w - m - score::kPrintSafe);
    }
    text_mm(p, QPointF(0, page.h + 3.5), caption, 2.6);
    // The bar keeps its 100 mm whatever the page's size; a print that measures otherwise was
    // rescaled.
    const double bar = 100, y = page.h + 6.5;
    p.setPen(thin(Qt::black, 0.3));
    p.drawLine(QPointF(0, y), QPointF(bar, y));
    p.drawLine(QPointF(0, y - 1), QPointF(0, y + 1));
    p.drawLine(QPointF(bar, y - 1), QPointF(bar, y + 1));
    text_mm(p, QPointF(bar + 1.5, y + 0.8), QString("%1 mm").arg(bar, 0, 'f', 0), 2);
    p.restore();
}

} // namespace grivo
