/*
 * Builds the legend dialog from one table: each entry gives a colour, a kind of mark and a
 * meaning, and becomes a grid row with a small drawn swatch beside its text.
 */
#include "score/book_legend.h"

#include "book/book_painter.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace grivo {

namespace {

enum class Mark { Fill, Line, Dashed, DashDot };

// `colour` refers to a constant of book_colours instead of copying it; `meaning` is UTF-8, hence
// fromUtf8 when the label is made.
struct Entry {
    const QColor& colour;
    Mark mark;
    const char* meaning;
};

QPixmap swatch(const QColor& colour, Mark mark) {
    QPixmap pix(36, 14);
    // A new pixmap has undefined content, so it is cleared before a line is drawn on it.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    if (mark == Mark::Fill) {
        p.setPen(QPen(Qt::gray, 1));
        p.setBrush(colour);
        // With a pen of 1 pixel the outline spans x 1 to 34 and y 1 to 12, which leaves a margin
        // of one pixel all round the 36 by 14 pixmap.
        p.drawRect(QRect(1, 1, 33, 11));
        return pix;
    }
    const Qt::PenStyle style = mark == Mark::Dashed    ? Qt::DashLine
                               : mark == Mark::DashDot ? Qt::DashDotLine
                                                       : Qt::SolidLine;
    p.setPen(QPen(colour, 2, style));
    p.drawLine(0, 7, 35, 7);
    return pix;
}

} // namespace

BookLegend::BookLegend(QWidget* parent) : QDialog(parent) {
    setObjectName("Legende");
    setWindowTitle("Légende de l'aperçu du carton");
    namespace c = book_colours;
    // The order here is the order of the rows; a new line needs nothing else, as entries_ counts
    // them.
    const Entry entries[] = {
        {c::carton, Mark::Fill, "Carton"},
        {c::piste, Mark::Line, "Ligne d'une piste de l'instrument"},
        {c::trou, Mark::Fill, "Trou ou fente à perforer"},
        {c::hors_bornes, Mark::Fill, "Trou hors des bornes de la perforation"},
        {c::perfore, Mark::Fill, "Trou déjà perforé"},
        {c::arret, Mark::Line, "Arrêt intermédiaire dans une fente"},
        {c::pont, Mark::Fill, "Pont laissé entre les trous d'une note longue"},
        {c::fusion, Mark::Line, "Deux notes fusionnées : aucun carton entre elles"},
        {c::pont_fin, Mark::Line, "Pont trop fin entre deux notes"},
        {c::pli, Mark::DashDot, "Pli du carton"},
        {c::bornes, Mark::Dashed, "Bornes de la perforation"},
        {c::longueur, Mark::Line, "Fin du carton (longueur carton)"},
        {c::tete, Mark::Line, "Tête de perforation pendant la perforation"},
        {c::ecoute, Mark::Line, "Ce que joue l'écoute"},
    };
    auto* grid = new QGridLayout;
    for (const Entry& e : entries) {
        auto* colour = new QLabel(this);
        colour->setPixmap(swatch(e.colour, e.mark));
        grid->addWidget(colour, entries_, 0);
        grid->addWidget(new QLabel(QString::fromUtf8(e.meaning), this), entries_, 1);
        // Serves as the row number while filling, then stays as the count that entries() returns.
        ++entries_;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so its click arrives as rejected; hiding keeps the dialog ready
    // to be shown again.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addWidget(buttons);
}

} // namespace grivo
