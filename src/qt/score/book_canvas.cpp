/*
 * Shows a punched cardboard book, measured in millimetres, in a view that scrolls and zooms, and
 * turns mouse drags into edits of its notes. The view is defined by scale_, in pixels per
 * millimetre, and the two scroll bars; versCarton and versEcran convert by them in opposite
 * directions, for hit tests, zooming and labels alike. A change of scale_ or of the geometry must
 * be followed by updateBars. A drag starts in editionPress, which stores its kind in glisse_,
 * advances in mouseMoveEvent and ends in mouseReleaseEvent; its edits go to editeur_, which may be
 * null.
 */
#include "score/book_canvas.h"

#include "book/book_painter.h"
#include "score/book_editor.h"
#include "score/book_model.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace grivo {

namespace {
constexpr int kPad = 12; // px around the cardboard
constexpr double kZoomStep = 1.25;

// A "nice" interval (1, 2 or 5 times a power of ten) of at least `least`.
double nice_interval(double least) {
    // p is the power of ten at or below least. For 36 it is 10, and 10, 20 and 50 are tried until
    // 50 is enough; for 7 it is 1 and the answer is 10. The 1e-9 keeps log10 away from zero and
    // negative values.
    const double p = std::pow(10.0, std::floor(std::log10(std::max(least, 1e-9))));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= least) return m * p;
    return 10 * p;
}
} // namespace

BookCanvas::BookCanvas(BookModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model) {
    setObjectName("Carton");
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Mid);
    connect(&model, &BookModel::aChange, this, &BookCanvas::geometryChanged);
    connect(&model, &BookModel::trouPerfore, viewport(), qOverload<>(&QWidget::update));
    connect(&model, &BookModel::teteDeplacee, this, &BookCanvas::followHead);
    // A new book is shown from its start.
    connect(&model, &BookModel::nouveauPlan, this, [this] {
        // A plan that comes from an edit keeps the scroll position, so the place being worked on
        // stays in view.
        if (!model_.planDUneEdition()) verticalScrollBar()->setValue(0);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

double BookCanvas::fitScale() const {
    const double w = model_.geometrie().width_mm;
    const double room = viewport()->width() - kRuler - 2 * kPad;
    // Written as !(w > 0) so that a NaN width is caught too; without a usable width or room the
    // present scale stays.
    if (!(w > 0) || room <= 0) return scale_;
    // With 600 px of room, a book 300 mm wide gets 2 px per mm, if the limits allow it.
    return std::clamp(room / w, kMinScale, kMaxScale);
}

void BookCanvas::geometryChanged() {
    if (fit_) scale_ = fitScale();
    updateBars();
    viewport()->update();
}

void BookCanvas::updateBars() {
    const score::BookGeometry& g = model_.geometrie();
    const double w = g.ok() ? g.width_mm * scale_ : 0;
    const double h = g.ok() ? g.extent_mm * scale_ : 0;
    // Rounded up so the last fraction of a pixel can be reached. A bar's range is what overflows
    // the viewport: 1500 px of content in 600 px gives 0 to 900, and content that fits gives 0.
    const int contentW = static_cast<int>(std::ceil(w)) + kRuler + 2 * kPad;
    const int contentH = static_cast<int>(std::ceil(h)) + kHeader + 2 * kPad;
    horizontalScrollBar()->setRange(0, std::max(0, contentW - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, contentH - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

// Undoes versEcran: takes off the ruler or header and the margin, adds the scroll, then divides by
// the scale. The result is not clamped, so a point in the margin gives a negative position.
QPointF BookCanvas::versCarton(QPoint v) const {
    return {(v.x() - kRuler - kPad + horizontalScrollBar()->value()) / scale_,
            (v.y() - kHeader - kPad + verticalScrollBar()->value()) / scale_};
}

QPoint BookCanvas::versEcran(QPointF mm) const {
    return QPoint(static_cast<int>(std::lround(mm.x() * scale_ + kRuler + kPad -
                                               horizontalScrollBar()->value())),
                  static_cast<int>(std::lround(mm.y() * scale_ + kHeader + kPad -
                                               verticalScrollBar()->value())));
}

QRectF BookCanvas::zoneVisible() const {
    // Starts past the ruler and header, which cover the cardboard. With the bars at 0 this corner
    // lies in the margin: at a scale of 2 it is -12 / 2 = -6 mm on both axes.
    const QPointF a = versCarton(QPoint(kRuler, kHeader));
    const QPointF b = versCarton(QPoint(viewport()->width(), viewport()->height()));
    return QRectF(a, b);
}

void BookCanvas::setEchelle(double s, QPoint anchor) {
    fit_ = false;
    s = std::clamp(s, kMinScale, kMaxScale);
    // The point under the anchor must be read before scale_ changes, and the bars need their new
    // ranges before setValue, which would clamp to the old ones. The point then stays under the
    // anchor as far as the ranges allow.
    const QPointF at = versCarton(anchor);
    scale_ = s;
    updateBars();
    horizontalScrollBar()->setValue(
        static_cast<int>(std::lround(at.x() * scale_ + kRuler + kPad - anchor.x())));
    verticalScrollBar()->setValue(
        static_cast<int>(std::lround(at.y() * scale_ + kHeader + kPad - anchor.y())));
    viewport()->update();
    emit echelleChangee(scale_);
}

void BookCanvas::zoomAvant() {
    setEchelle(scale_ * kZoomStep, viewport()->rect().center());
}

void BookCanvas::zoomArriere() {
    setEchelle(scale_ / kZoomStep, viewport()->rect().center());
}

void BookCanvas::ajusterLargeur() {
    fit_ = true;
    const QPoint left(kRuler, viewport()->height() / 2);
    // Anchored at mid height so the same stretch of the book stays in view. setEchelle clears
    // fit_, which is why it is set again afterwards.
    setEchelle(fitScale(), left);
    fit_ = true; // and kept to the width when the window or the book changes
    horizontalScrollBar()->setValue(0);
}

void BookCanvas::montrer(QPointF mm) {
    const QPoint at = versEcran(mm);
    // A point at least 20 px inside the uncovered area causes no scrolling, so the view does not
    // shift at each small advance. Otherwise it is brought to the middle, on the axis where it is
    // out.
    const QRect inner = viewport()->rect().adjusted(kRuler + 20, kHeader + 20, -20, -20);
    if (inner.contains(at)) return;
    if (at.y() < inner.top() || at.y() > inner.bottom())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + at.y() -
                                      (kHeader + viewport()->height()) / 2);
    if (at.x() < inner.left() || at.x() > inner.right())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + at.x() -
                                        (kRuler + viewport()->width()) / 2);
}

void BookCanvas::followHead(QPointF head) {
    const score::BookGeometry& g = model_.geometrie();
    if (!g.ok()) return;
    if (follow_) montrer(QPointF(head.x() * g.x_step_mm, score::punch_centre_mm(g, head.y())));
    viewport()->update();
}

void BookCanvas::setCurseur(std::optional<double> y_mm) {
    if (y_mm == cursor_) return;
    cursor_ = y_mm;
    // The x given is the middle of the view, so that montrer scrolls vertically to the line and
    // leaves the horizontal position alone.
    if (cursor_ && follow_) montrer(QPointF(zoneVisible().center().x(), *cursor_));
    viewport()->update();
}

void BookCanvas::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const score::BookGeometry& g = model_.geometrie();
    if (!g.ok() || model_.planVide()) {
        p.setPen(palette().color(QPalette::BrightText));
        p.drawText(viewport()->rect(), Qt::AlignCenter,
                   !g.ok() ? QString::fromStdString(g.refus)
                           : QString("Aucun carton : ouvrir un fichier Midi (Fichier > Ouvrir "
                                     "Fichier Midi...)"));
        // A refused geometry ends the painting after its message, since the rest relies on its
        // sizes and tracks. An empty plan with a good geometry still gets its cardboard, header
        // and ruler.
        if (!g.ok()) return;
    }
    const BookRunState state = model_.etat();
    p.save();
    p.setClipRect(QRect(kRuler, kHeader, viewport()->width(), viewport()->height()));
    // The same mapping as versEcran, so drawing is in millimetres until restore. The header and
    // ruler come after it, in pixels, and lie over the cardboard.
    p.translate(kRuler + kPad - horizontalScrollBar()->value(),
                kHeader + kPad - verticalScrollBar()->value());
    p.scale(scale_, scale_);
    paint_book(p, g, zoneVisible(), state, BookLayers::Full);
    paintChecks(p);
    paintEdition(p);
    if (cursor_) {
        // Across the whole cardboard, where the key reads it now.
        QPen pen(book_colours::ecoute, 2);
        // A cosmetic pen keeps its width in pixels; otherwise the scale would thicken the line
        // with the zoom.
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawLine(QPointF(0, *cursor_), QPointF(g.width_mm, *cursor_));
    }
    p.restore();
    paintHeader(p);
    paintRuler(p);
}

// Where two notes of a track merge or leave too thin a bridge: a mark across the track where
// the later note starts (magenta: merged; red: thin bridge).
void BookCanvas::paintChecks(QPainter& p) {
    const score::BookGeometry& g = model_.geometrie();
    const score::BookChecks& c = model_.verifications();
    const QRectF seen = zoneVisible();
    for (const auto& [list, colour] : {std::pair{&c.fusions, book_colours::fusion},
                                       std::pair{&c.ponts, book_colours::pont_fin}}) {
        QPen pen(colour, 3);
        pen.setCosmetic(true);
        p.setPen(pen);
        for (const score::NoteCheck& k : *list) {
            // Half a punch before the centre is the edge where the opening starts: a centre at 100
            // mm with a 4 mm punch gives 98.
            const double y =
                score::punch_centre_mm(g, static_cast<double>(k.step)) - g.punch_mm / 2;
            if (y < seen.top() - g.punch_mm || y > seen.bottom() + g.punch_mm) continue;
            for (const int track : k.tracks) {
                // Tracks are numbered from 1 while the vector starts at 0; a number without a
                // track is skipped.
                if (track < 1 || static_cast<std::size_t>(track) > g.tracks.size()) continue;
                const double x = g.tracks[static_cast<std::size_t>(track - 1)].x_mm;
                p.drawLine(QPointF(x - g.punch_mm, y), QPointF(x + g.punch_mm, y));
            }
        }
    }
}

void BookCanvas::paintHeader(QPainter& p) {
    const score::BookGeometry& g = model_.geometrie();
    p.fillRect(QRect(0, 0, viewport()->width(), kHeader), palette().window());
    p.setPen(palette().color(QPalette::WindowText));
    QFont f = font();
    f.setPixelSize(10);
    p.setFont(f);
    // Every track when they are far enough apart, else one in k.
    double pitch = g.width_mm;
    for (std::size_t i = 1; i < g.tracks.size(); ++i)
        pitch = std::min(pitch, std::abs(g.tracks[i].x_mm - g.tracks[i - 1].x_mm));
    // A label needs 12 px. With tracks 3 mm apart at a scale of 1.5, the pitch is 4.5 px and 12 /
    // 4.5 rounds up to 3, so indices 0, 3, 6 and so on are labelled.
    const int every = pitch * scale_ >= 12 ? 1 : static_cast<int>(std::ceil(12 / (pitch * scale_)));
    for (std::size_t i = 0; i < g.tracks.size(); i += static_cast<std::size_t>(every)) {
        const score::BookTrack& t = g.tracks[i];
        const QPoint at = versEcran(QPointF(t.x_mm, 0));
        if (at.x() < kRuler || at.x() > viewport()->width()) continue;
        p.save();
        // Moved first and then turned, so that the text starts at the bottom of the header and
        // reads upwards.
        p.translate(at.x() + 4, kHeader - 4);
        p.rotate(-90);
        p.drawText(QPoint(0, 0), track_label(t, model_.nomNote()));
        p.restore();
    }
    p.drawLine(kRuler, kHeader - 1, viewport()->width(), kHeader - 1);
}

void BookCanvas::paintRuler(QPainter& p) {
    const score::BookGeometry& g = model_.geometrie();
    p.fillRect(QRect(0, kHeader, kRuler, viewport()->height()), palette().window());
    p.fillRect(QRect(0, 0, kRuler, kHeader), palette().window());
    p.setPen(palette().color(QPalette::WindowText));
    QFont f = font();
    f.setPixelSize(10);
    p.setFont(f);
    p.drawText(QRect(2, 2, kRuler - 4, kHeader - 4), Qt::AlignLeft | Qt::AlignBottom, "pas\nmm");
    // Ticks on whole punch steps, a label at least 36 px apart.
    const double every = nice_interval(36 / (scale_ * g.pas_mm));
    const QRectF seen = zoneVisible();
    // Rounded down to a multiple of the interval so the same steps keep their ticks while
    // scrolling: a view starting at step 47 with an interval of 20 begins from 40.
    const double first = std::floor(score::step_at_mm(g, seen.top()) / every) * every;
    for (double s = first; score::punch_centre_mm(g, s) <= seen.bottom(); s += every) {
        if (s < 0) continue;
        const double y_mm = score::punch_centre_mm(g, s);
        const int y = versEcran(QPointF(0, y_mm)).y();
        if (y < kHeader) continue;
        p.drawLine(kRuler - 8, y, kRuler, y);
        p.drawText(QRect(2, y - 12, kRuler - 10, 12), Qt::AlignRight | Qt::AlignBottom,
                   QString::number(static_cast<long>(s)));
        p.drawText(QRect(2, y, kRuler - 10, 12), Qt::AlignRight | Qt::AlignTop,
                   QString::number(std::max(0L, std::lround(y_mm))));
    }
    p.drawLine(kRuler - 1, kHeader, kRuler - 1, viewport()->height());
}

void BookCanvas::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    if (fit_) scale_ = fitScale();
    // Needed even when the width is not being fitted, because the bars' ranges depend on the
    // viewport's size.
    updateBars();
}

void BookCanvas::wheelEvent(QWheelEvent* e) {
    if (!(e->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(e);
        return;
    }
    // A notch of a usual wheel is 120, so 240 zooms by 1.25 squared, 1.5625, and -120 by 0.8. The
    // pointer is the anchor.
    const double turns = e->angleDelta().y() / 120.0;
    if (turns == 0) return;
    setEchelle(scale_ * std::pow(kZoomStep, turns), e->position().toPoint());
    e->accept();
}

void BookCanvas::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomAvant();
        return;
    case Qt::Key_Minus:
        zoomArriere();
        return;
    case Qt::Key_0:
        ajusterLargeur();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(e);
    }
}

void BookCanvas::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const score::BookGeometry& g = model_.geometrie();
    if (!g.ok()) return;
    const QPointF at = versCarton(e->position().toPoint());
    // Reported whether or not editing is possible; the same press may also start an edit below.
    if (const auto i = score::punch_at(g, at.x(), at.y())) emit trouClique(*i);
    if (editionPress(e)) viewport()->update();
}

// The nearest track, found by shrinking the limit at each closer one; 0 means none is within a
// punch's width. With a 4 mm punch, a point 3 mm from track 5 and 1 mm from track 6 gives 6. The
// step may be negative above the book's start.
std::pair<int, long> BookCanvas::pisteEtPas(QPoint v) const {
    const score::BookGeometry& g = model_.geometrie();
    const QPointF at = versCarton(v);
    int best = 0;
    double ecart = g.punch_mm; // nearer than a punch's width to the track's line
    for (const score::BookTrack& t : g.tracks)
        if (std::abs(t.x_mm - at.x()) < ecart) {
            ecart = std::abs(t.x_mm - at.x());
            best = t.track;
        }
    return {best, std::lround(score::step_at_mm(g, at.y()))};
}

QPoint BookCanvas::pointDe(int piste, long pas) const {
    const score::BookGeometry& g = model_.geometrie();
    const double x = piste >= 1 && static_cast<std::size_t>(piste) <= g.tracks.size()
                         ? g.tracks[static_cast<std::size_t>(piste - 1)].x_mm
                         : 0.0;
    return versEcran(QPointF(x, score::punch_centre_mm(g, static_cast<double>(pas))));
}

bool BookCanvas::editionPress(QMouseEvent* e) {
    glisse_ = Glisse::Aucun;
    // Without an editor, or while fige gives a reason, glisse_ stays at Aucun, so the move and
    // release handlers do nothing. The result tells the caller whether to repaint.
    if (!editeur_ || !editeur_->fige().isEmpty()) return false;
    const QPoint v = e->position().toPoint();
    const auto [piste, pas] = pisteEtPas(v);
    editeur_->setPasCourant(std::max(0L, pas));
    point0_ = point1_ = v;
    piste0_ = piste;
    pas0_ = pas1_ = pas;
    pasFait_ = 0;
    pistesFaites_ = 0;
    const bool ajoute = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    // Tested before looking for a note, so in this mode a press on an existing note does not
    // select it. A press away from the tracks starts no drag.
    if (ajout_ || (e->modifiers() & Qt::AltModifier)) {
        if (piste > 0) glisse_ = Glisse::Ajout;
        return true;
    }
    const std::optional<std::size_t> note = piste > 0 ? editeur_->noteA(piste, pas) : std::nullopt;
    if (!note) {
        // With Shift or Ctrl the selection is kept, and the band adds to it on release.
        if (!ajoute) editeur_->deselectionner();
        glisse_ = Glisse::Bande;
        return true;
    }
    std::vector<std::size_t> sel = editeur_->selection();
    // binary_search needs the editor's selection to be in ascending order.
    const bool choisie = std::binary_search(sel.begin(), sel.end(), *note);
    if (ajoute) {
        if (choisie)
            sel.erase(std::find(sel.begin(), sel.end(), *note));
        else
            sel.push_back(*note);
        editeur_->selectionner(sel);
        return true;
    }
    // A press on a note already selected keeps the whole selection, so a group can be dragged by
    // one of its notes.
    if (!choisie) editeur_->selectionner({*note});
    const score::BookNote& n = editeur_->notes()[*note];
    const long premier = score::premier_pas(n), dernier = score::dernier_pas(n);
    // A note from step 10 to 13 is long enough: a press at 10 drags its start, at 13 its end, and
    // between them the whole note. From 10 to 12 it is moved wherever it is pressed.
    const bool longue = dernier - premier >= 3;
    glisse_ = longue && pas <= premier   ? Glisse::Debut
              : longue && pas >= dernier ? Glisse::Fin
                                         : Glisse::Deplacer;
    return true;
}

void BookCanvas::mouseMoveEvent(QMouseEvent* e) {
    if (glisse_ == Glisse::Aucun) return;
    const QPoint v = e->position().toPoint();
    point1_ = v;
    const auto [piste, pas] = pisteEtPas(v);
    pas1_ = pas;
    QString why;
    switch (glisse_) {
    case Glisse::Deplacer:
        // pas - pas0_ is the total wanted since the press and pasFait_ the part already accepted.
        // Pressed at 100 and now at 105 with 3 done, the editor is asked for 2 more. A refusal
        // leaves the counters alone, so the next move asks again from the last accepted place.
        if (pas - pas0_ != pasFait_ || (piste > 0 && piste - piste0_ != pistesFaites_)) {
            // Away from the track lines piste is 0; the last accepted shift is kept so the notes
            // do not jump sideways.
            const int pistes = piste > 0 ? piste - piste0_ : pistesFaites_;
            why = editeur_->deplacer(pas - pas0_ - pasFait_, pistes - pistesFaites_, true);
            if (why.isEmpty()) {
                pasFait_ = pas - pas0_;
                pistesFaites_ = pistes;
            }
        }
        break;
    case Glisse::Debut:
    case Glisse::Fin:
        if (pas - pas0_ != pasFait_) {
            const long d = pas - pas0_ - pasFait_;
            why = glisse_ == Glisse::Debut ? editeur_->changerDebut(d, true)
                                           : editeur_->changerFin(d, true);
            if (why.isEmpty()) pasFait_ = pas - pas0_;
        }
        break;
    default:
        break;
    }
    // The note stays where it could go, and why it goes no further is told.
    if (!why.isEmpty()) emit refus(why);
    viewport()->update();
}

void BookCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || glisse_ == Glisse::Aucun) return;
    const Glisse g = glisse_;
    glisse_ = Glisse::Aucun;
    const auto [piste, pas] = pisteEtPas(e->position().toPoint());
    QString why;
    if (g == Glisse::Ajout) {
        // The note goes on the track that was pressed, even if the release is over another. After
        // a drag towards the start, pas is less than pas0_.
        why = editeur_->ajouter(piste0_, pas0_, pas);
    } else if (g == Glisse::Bande) {
        const auto [p1, s1] = pisteEtPas(point0_);
        const auto [p2, s2] = pisteEtPas(e->position().toPoint());
        const QPointF a = versCarton(point0_), b = versCarton(e->position().toPoint());
        int lo = 0, hi = 0;
        // The tracks whose lines the band crosses.
        for (const score::BookTrack& t : model_.geometrie().tracks)
            if (t.x_mm >= std::min(a.x(), b.x()) && t.x_mm <= std::max(a.x(), b.x())) {
                lo = lo == 0 ? t.track : std::min(lo, t.track);
                hi = std::max(hi, t.track);
            }
        // The ends also count the track they are near, though its line is not crossed. With tracks
        // 3, 4 and 5 at 10, 14 and 18 mm, a 3 mm punch and a band from 11 to 17 mm, 4 is crossed
        // and the ends add 3 and 5.
        if (p1 > 0) lo = lo == 0 ? p1 : std::min(lo, p1), hi = std::max(hi, p1);
        if (p2 > 0) lo = lo == 0 ? p2 : std::min(lo, p2), hi = std::max(hi, p2);
        // A movement of 3 px or less is taken as a click and leaves the selection as the press
        // made it.
        if (lo > 0 && (point0_ - e->position().toPoint()).manhattanLength() > 3) {
            std::vector<std::size_t> sel = editeur_->selection();
            for (std::size_t i : editeur_->notesDans(lo, hi, std::min(s1, s2), std::max(s1, s2)))
                sel.push_back(i);
            editeur_->selectionner(sel);
        }
    } else {
        // Moves and length changes were already made during the drag, so the editor is just told
        // that it has ended.
        editeur_->finGlisser();
    }
    if (!why.isEmpty()) emit refus(why);
    viewport()->update();
}

// The notes selected framed over their openings, the note being added and the band.
void BookCanvas::paintEdition(QPainter& p) {
    if (!editeur_) return;
    const score::BookGeometry& g = model_.geometrie();
    const QRectF seen = zoneVisible();
    // The margin of 0.75 punch gives a 4 mm punch a frame 6 mm wide, 1 mm over on each side. An
    // unknown track gives a null rectangle, which the selection loop skips.
    const auto cadre = [&](int piste, long premier, long dernier) {
        if (piste < 1 || static_cast<std::size_t>(piste) > g.tracks.size()) return QRectF();
        const double x = g.tracks[static_cast<std::size_t>(piste - 1)].x_mm;
        const double m = g.punch_mm * 0.75;
        return QRectF(QPointF(x - m, score::punch_centre_mm(g, static_cast<double>(premier)) - m),
                      QPointF(x + m, score::punch_centre_mm(g, static_cast<double>(dernier)) + m));
    };
    if (!editeur_->selection().empty()) {
        QPen pen(book_colours::selection, 2);
        pen.setCosmetic(true);
        p.setPen(pen);
        // An alpha of 60 out of 255 lets the openings show through the fill.
        p.setBrush(QColor(book_colours::selection.red(), book_colours::selection.green(),
                          book_colours::selection.blue(), 60));
        const std::vector<score::BookNote>& notes = editeur_->notes();
        const score::ReglesEdition& r = editeur_->regles();
        for (std::size_t i : editeur_->selection()) {
            const score::BookNote& n = notes[i];
            const QRectF c =
                cadre(score::piste_de(n, r), score::premier_pas(n), score::dernier_pas(n));
            if (!c.isNull() && c.intersects(seen)) p.drawRect(c);
        }
    }
    if (glisse_ == Glisse::Ajout) {
        QPen pen(book_colours::selection, 2, Qt::DashLine);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The drag may run towards the start of the book, so the two steps are put in order first.
        p.drawRect(cadre(piste0_, std::min(pas0_, pas1_), std::max(pas0_, pas1_)));
    }
    if (glisse_ == Glisse::Bande) {
        QPen pen(book_colours::selection, 1, Qt::DotLine);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A band drawn upwards or leftwards would have a negative size without normalized().
        p.drawRect(QRectF(versCarton(point0_), versCarton(point1_)).normalized());
    }
}

} // namespace grivo
