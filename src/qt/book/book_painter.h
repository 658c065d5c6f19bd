#pragma once
// Drawing a book from its geometry, the same for the book view, the SVG and the PDF: the
// painter's coordinates are millimetres of cardboard (the caller sets the scale), and only what
// reaches the area asked for is drawn, found through the geometry's bands.

#include "config/note_names.h"
#include "score/book_geometry.h"
#include "score/book_pages.h"
#include "score/book_pieces.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

class QPainter;

namespace grivo {

// What a run adds to the picture.
struct BookRunState {
    const std::vector<unsigned char>* punched = nullptr; // per punch: 1 once punched
    std::optional<double> start_step, end_step;          // the bounds of the run
    std::optional<QPointF> head; // compteur_X (X motor steps), compteur_Y (punch steps)
};

enum class BookLayers {
    Cut,  // the cut lines only, a laser cutter's file: outline and openings, hairline, no fill
    Full, // filled, with tracks, stops, bridges, folds, bounds, length and head
    // A template for punching by hand: white, nothing filled; each opening a thin outline, each
    // punch its centre marked, the tracks, folds and the book's end as lines; on pages, marks
    // where the sheets join.
    Gabarit,
};

// The stroke a laser cutter takes for a cut line (0.001 inch), and the colours of the cuts.
inline constexpr double kHairlineMm = 0.0254;

namespace book_colours {
inline const QColor carton{243, 227, 195};
inline const QColor bord{139, 107, 62};
inline const QColor piste{222, 204, 170};
inline const QColor trou{31, 31, 31};
inline const QColor hors_bornes{158, 158, 158};
inline const QColor perfore{46, 125, 50};
inline const QColor arret{243, 227, 195};
inline const QColor pont{230, 81, 0};
inline const QColor bornes{21, 101, 192};
inline const QColor longueur{198, 40, 40};
inline const QColor tete{211, 47, 47};
inline const QColor pli{106, 27, 154};
inline const QColor coupe{255, 0, 0};   // the openings' cut lines
inline const QColor contour{0, 0, 255}; // the outline's cut line
// Marks of the book view: where two notes merge or leave too thin a bridge, and the sound.
inline const QColor fusion{216, 27, 96};
inline const QColor pont_fin{229, 57, 53};
inline const QColor ecoute{0, 137, 123};
inline const QColor repere{0, 160, 0};      // the alignment marks of the pieces of a cut file
inline const QColor selection{0, 120, 215}; // the notes selected in the book view
} // namespace book_colours

// Draws the part of the book inside `area` (mm). `pen_mm` is the width of thin lines in mm
// (0 for one device pixel). Cut lines are moved by half the kerf `kerf_mm` so that what is
// left keeps its planned size: the outline outwards, the openings inwards.
void paint_book(QPainter& p, const score::BookGeometry& g, const QRectF& area,
                const BookRunState& run, BookLayers layers, double pen_mm = 0, double kerf_mm = 0);

// The head at compteur_X, compteur_Y: the punch's square where it stands and a line across.
void paint_head(QPainter& p, const score::BookGeometry& g, QPointF head, double pen_mm = 0);

// "Do 60", "La# 70": the name of a track's note (nom_note) and its MIDI number; "—" for none.
QString track_label(const score::BookTrack& t, const config::NoteNames& nom_note);

// The stroke of a template's outlines and centre marks, and the half length of a mark's arm.
inline constexpr double kTraitGabaritMm = 0.15;
inline constexpr double kCentreGabaritMm = 0.8;

// The cut lines of one piece of a book cut to the cutter's bed (1 unit = 1 mm, the piece's near
// corner at (margin, margin)): outline, openings and alignment marks, hairline, no fill.
void paint_piece(QPainter& p, const score::PieceCuts& cuts, double margin);

// One printed sheet (1 unit = 1 mm, origin at the sheet's corner): the cardboard rectangle of
// `page` inside the margins, the shared bands marked, the track labels above, the page number,
// a 100 mm scale bar and `title` below; nothing within kPrintSafe of the edge.
void paint_sheet(QPainter& p, const score::BookGeometry& g, const score::PagePlan& plan,
                 const score::BookPage& page, const BookRunState& run, BookLayers layers,
                 const QString& title, const config::NoteNames& nom_note, double kerf_mm = 0);

} // namespace grivo
