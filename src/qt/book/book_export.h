#pragma once
// Export of a book at 1:1: SVG or PDF, on A4 or A3 pages (PDF: one document; SVG: one file a
// page, "livre-01.svg", "livre-02.svg" ...), printed in full or as a template for punching by
// hand, or on one long sheet (SVG: the cut lines only, for a laser cutter), or DXF (the same cut
// lines, for a cutter that reads only DXF); cut lines longer than the cutter's bed go in pieces,
// one file each, numbered as pages are. Each file is written whole or not at all. The window's
// book view and grivo-cli export through here.

#include "book/book_painter.h"
#include "config/note_names.h"
#include "score/book_geometry.h"
#include "score/book_pages.h"

#include <QString>
#include <QStringList>

namespace grivo {

enum class ExportKind { Svg, Pdf, Dxf };

struct ExportRequest {
    QString path; // the file; for SVG pages, the name the page numbers are added to
    ExportKind kind = ExportKind::Svg;
    score::PageFormat format = score::PageFormat::Long; // DXF: always one sheet
    QString title;      // the book's name, printed on each page and the document's title
    double kerf_mm = 0; // cut lines (long SVG, DXF): the kerf of the cutter, compensated
    // Printed pages as a template for punching by hand (BookLayers::Gabarit).
    bool gabarit = false;
    // Cut lines (long SVG, DXF): the cutter's bed, mm; a longer book is cut into pieces
    // "livre-01.svg", "livre-02.svg" ... at its folds (book_pieces.h). 0: one file.
    double longueur_max_mm = 0;
};

struct ExportResult {
    bool ok = false;
    QString message; // French: what was written, or why not
    QStringList files;
};

// Longest single PDF page readers accept (200 inches).
inline constexpr double kPdfLongestMm = 5080;

// Needs a QGuiApplication (fonts).
ExportResult exporter_carton(const score::BookGeometry& g, const ExportRequest& request,
                             const config::NoteNames& nom_note, const BookRunState& run = {});

// The files of SVG pages: "livre.svg", page 3 of 12 -> "livre-03.svg".
QString page_file(const QString& path, int number, int pages);

} // namespace grivo
