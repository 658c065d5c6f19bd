/*
 * Turns a book's geometry into files on disk: exporter_carton chooses between cut pieces, a single
 * DXF text and laid-out pages, then hands each file to a writer. Drawings go through Sheets or
 * paint_piece on a painter scaled so that one unit is a millimetre. The writers stage their output
 * in a QSaveFile and pass the reason of a failure back through `why`, which ends up in the
 * result's message. The first failure stops the export: files committed before it stay on disk and
 * stay listed, with `ok` left false.
 */
#include "book/book_export.h"

#include "score/book_checks.h"
#include "score/book_dxf.h"
#include "score/book_pieces.h"

#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <cmath>

namespace grivo {

namespace {

// Device units of both exports: a tenth of a millimetre.
constexpr int kDpi = 254;
// 254 / 25.4 = 10 device units per millimetre, so a sheet 210 mm wide measures 2100 units.
constexpr double kUnitsPerMm = kDpi / 25.4;

QString failed(const QString& path, const QString& why) {
    return QString("Export impossible : %1 : %2").arg(path, why);
}

// What every page of one export shares. Most members are references, so a Sheets must not outlive
// the geometry, plan and request it was built from.
struct Sheets {
    const score::BookGeometry& g;
    const score::PagePlan& plan;
    const BookRunState& run;
    BookLayers layers;
    const QString& title;
    const config::NoteNames& nom_note;
    double kerf_mm;

    // The scale is undone after each page: a PDF keeps one painter for all its pages, and a second
    // scale on top of the first would draw page 2 ten times too large.
    void paint(QPainter& p, const score::BookPage& page) const {
        p.save();
        p.scale(kUnitsPerMm, kUnitsPerMm);
        paint_sheet(p, g, plan, page, run, layers, title, nom_note, kerf_mm);
        p.restore();
    }
};

bool write_text(const QString& path, const std::string& text, QString* why) {
    QSaveFile file(path);
    // A short write counts as a failure, like a file that does not open.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size())) {
        *why = file.errorString();
        file.cancelWriting();
        return false;
    }
    // The file at `path` is replaced here and not before; until then the text sits in a temporary
    // file.
    if (!file.commit()) {
        *why = file.errorString();
        return false;
    }
    return true;
}

// One SVG file of a sheet `w` x `h` mm, drawn in mm by `paint`.
template <class Paint>
bool write_svg(const QString& path, double w, double h, const QString& title, Paint paint,
               QString* why) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *why = file.errorString();
        return false;
    }
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setResolution(kDpi);
    // Rounded up so that a fraction of a unit is not lost at the edge: 100.01 mm is 1000.1 units
    // and gives 1001.
    const QSize size(static_cast<int>(std::ceil(w * kUnitsPerMm)),
                     static_cast<int>(std::ceil(h * kUnitsPerMm)));
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size)); // units of a tenth of a millimetre
    svg.setTitle(title);
    svg.setDescription("Carton perforé, échelle 1:1");
    {
        // The painter has a block of its own because its end writes the SVG out to the file, which
        // must happen before commit().
        QPainter p;
        if (!p.begin(&svg)) {
            *why = "le dessin ne peut commencer";
            // Gives up the temporary file, so a file already at `path` keeps its content.
            file.cancelWriting();
            return false;
        }
        paint(p);
    }
    if (!file.commit()) {
        *why = file.errorString();
        return false;
    }
    return true;
}

bool write_pdf(const QString& path, const Sheets& s, QString* why) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *why = file.errorString();
        return false;
    }
    {
        // Writer and painter are destroyed at the end of this block, painter first, which
        // completes the document before commit().
        QPdfWriter pdf(&file);
        pdf.setResolution(kDpi);
        pdf.setTitle(s.title);
        pdf.setCreator("Grivo");
        // Size and margins are set before the painter begins, so that they hold from the first
        // page. With zero margins the origin is the corner of the paper; paint_sheet applies the
        // plan's own margin.
        pdf.setPageSize(QPageSize(QSizeF(s.plan.sheet_w, s.plan.sheet_h), QPageSize::Millimeter));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p;
        if (!p.begin(&pdf)) {
            *why = "le dessin ne peut commencer";
            file.cancelWriting();
            return false;
        }
        bool first = true;
        for (const score::BookPage& page : s.plan.pages) {
            // begin() has already opened the first page, so a new one is asked for before each of
            // the others.
            if (!first) pdf.newPage();
            first = false;
            s.paint(p, page);
        }
    }
    if (!file.commit()) {
        *why = file.errorString();
        return false;
    }
    return true;
}

} // namespace

// The number is padded to at least two digits, and to more when the page count needs them, so that
// names sort in page order: page 7 of 120 gives "livre-007.svg". A path without a suffix just gets
// the number at its end.
QString page_file(const QString& path, int number, int pages) {
    const QFileInfo info(path);
    const int digits = std::max(2, static_cast<int>(QString::number(pages).size()));
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    const QString base = info.suffix().isEmpty() ? path : path.left(path.size() - suffix.size());
    return QString("%1-%2%3").arg(base).arg(number, digits, 10, QChar('0')).arg(suffix);
}

ExportResult exporter_carton(const score::BookGeometry& g, const ExportRequest& request,
                             const config::NoteNames& nom_note, const BookRunState& run) {
    ExportResult r;
    if (!g.ok()) {
        r.message = QString::fromStdString(g.refus);
        return r;
    }
    QString why;
    // DXF counts as one sheet whatever format the request holds. A long PDF is a sheet too but not
    // a cut file, so the bed length does not apply to it.
    const bool sheet = request.kind == ExportKind::Dxf || request.format == score::PageFormat::Long;
    const bool cuts = sheet && request.kind != ExportKind::Pdf;
    const std::vector<score::BookPiece> pieces =
        cuts ? score::morceaux_du_carton(g.extent_mm, request.longueur_max_mm,
                                         score::plis(g.pas_plis_mm, g.extent_mm))
             : std::vector<score::BookPiece>{};
    // A single piece, or none, falls through to the one-file branches below, which write to the
    // path without a number.
    if (pieces.size() > 1) {
        // The cut lines in pieces the cutter's bed takes, one file each.
        const int n = static_cast<int>(pieces.size());
        for (const score::BookPiece& piece : pieces) {
            const QString path = page_file(request.path, piece.number, n);
            // The kerf is settled here, in the piece's own geometry; neither writer applies it
            // again.
            const score::PieceCuts c =
                score::decoupe_du_morceau(g, piece, pieces.size(), request.kerf_mm);
            const double m = score::kPageMargin;
            const bool written =
                request.kind == ExportKind::Dxf
                    ? write_text(path, score::piece_dxf(c), &why)
                    : write_svg(
                          path, c.width_mm + 2 * m, c.length_mm + 2 * m, request.title,
                          [&](QPainter& p) {
                              // No save and restore needed: write_svg makes a new painter for each
                              // piece. The margin passed to paint_piece is the one counted twice
                              // in the sheet's size above.
                              p.scale(kUnitsPerMm, kUnitsPerMm);
                              paint_piece(p, c, m);
                          },
                          &why);
            if (!written) {
                r.message = failed(path, why);
                return r;
            }
            r.files << path;
        }
        r.ok = true;
        r.message = QString("Carton exporté : %1 morceaux, %2 ...").arg(n).arg(r.files.front());
        return r;
    }
    if (request.kind == ExportKind::Dxf) {
        if (!write_text(request.path, score::book_dxf(g, request.kerf_mm), &why)) {
            r.message = failed(request.path, why);
            return r;
        }
        r.ok = true;
        r.files << request.path;
        r.message = QString("Carton exporté : %1").arg(request.path);
        return r;
    }
    const score::PagePlan plan = score::book_pages(g.width_mm, g.extent_mm, request.format);
    // Checked before any file is opened, so a refused export leaves an existing file as it was.
    // The limit shows as 5.08 m in the message.
    if (request.kind == ExportKind::Pdf && sheet && plan.sheet_h > kPdfLongestMm) {
        r.message = QString("Export impossible : une page PDF ne peut dépasser %1 m ; choisir "
                            "des pages A4 ou A3, ou le format SVG")
                        .arg(kPdfLongestMm / 1000, 0, 'f', 2);
        return r;
    }
    // A laser cutter wants the cuts alone; printed pages get every mark, or the lines alone of
    // a template for punching by hand.
    const BookLayers layers = sheet && request.kind == ExportKind::Svg ? BookLayers::Cut
                              : request.gabarit && !sheet              ? BookLayers::Gabarit
                                                                       : BookLayers::Full;
    // The kerf is passed for every kind, but paint_book uses it for BookLayers::Cut alone.
    const Sheets s{g, plan, run, layers, request.title, nom_note, request.kerf_mm};
    if (request.kind == ExportKind::Pdf) {
        if (!write_pdf(request.path, s, &why)) {
            r.message = failed(request.path, why);
            return r;
        }
        r.files << request.path;
    } else {
        const int n = static_cast<int>(plan.pages.size());
        for (const score::BookPage& page : plan.pages) {
            // Pages are numbered even when there is just one, which then ends in "-01"; the long
            // sheet keeps the requested name.
            const QString path = sheet ? request.path : page_file(request.path, page.number, n);
            const auto paint = [&](QPainter& p) { s.paint(p, page); };
            if (!write_svg(path, plan.sheet_w, plan.sheet_h, s.title, paint, &why)) {
                r.message = failed(path, why);
                return r;
            }
            r.files << path;
        }
    }
    r.ok = true;
    r.message =
        r.files.size() == 1
            ? QString("Carton exporté : %1").arg(r.files.front())
            : QString("Carton exporté : %1 pages, %2 ...").arg(r.files.size()).arg(r.files.front());
    return r;
}

} // namespace grivo
