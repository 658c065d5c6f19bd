#pragma once
// The cardboard of the book view, drawn at a chosen scale (pixels per millimetre) from the
// book model: the part in view only, found through the geometry's bands, so that the largest
// book scrolls as fast as a small one. The tracks run down the view, the book's start at the
// top; a header names each track (note name and MIDI number), a ruler on the left gives the
// punch steps and the millimetres. Ctrl+wheel and the keys +, - zoom, 0 fits the width; the
// wheel and the scroll bars scroll; a click on a hole tells which one it is.
//
// With an editor (setEditeur), the mouse edits the notes: a click on an opening selects its
// note (Shift or Ctrl: adds it, or takes it out), a band drawn from an empty place selects the
// notes it crosses; a selected note dragged moves (along: in time, across: to another track),
// dragged by its first or its last step (a note of 4 steps or more) it is lengthened or
// shortened there; in the "Ajouter" mode, or with Alt, a drag along a track adds a note. Each
// drag is one step of the undo stack.

#include <QAbstractScrollArea>
#include <QPointF>
#include <cstddef>
#include <optional>
#include <utility>

namespace grivo {

class BookEditor;
class BookModel;

class BookCanvas : public QAbstractScrollArea {
    Q_OBJECT
public:
    BookCanvas(BookModel& model, QWidget* parent);

    double echelle() const { return scale_; } // pixels per mm
    // Keeps the cardboard point under `anchor` (viewport pixels) where it is.
    void setEchelle(double pixelsPerMm, QPoint anchor);
    void zoomAvant();
    void zoomArriere();
    void ajusterLargeur();
    bool ajusteALaLargeur() const { return fit_; }

    // The line of the sound being heard, `y_mm` along the cardboard; nothing: none. Followed
    // as the head is.
    void setCurseur(std::optional<double> y_mm);
    std::optional<double> curseur() const { return cursor_; }

    void setSuivre(bool on) { follow_ = on; }
    bool suivre() const { return follow_; }
    // Scrolls so that the point (mm) is in view, centred when it was out of view.
    void montrer(QPointF mm);

    void setEditeur(BookEditor* editeur) { editeur_ = editeur; }
    void setModeAjout(bool on) { ajout_ = on; }
    bool modeAjout() const { return ajout_; }
    // The track (1..n) and the punch step under a viewport pixel; track 0 when none is near.
    std::pair<int, long> pisteEtPas(QPoint viewportPos) const;
    // The viewport pixel of the centre of track `piste` at step `pas`.
    QPoint pointDe(int piste, long pas) const;

    QPointF versCarton(QPoint viewportPos) const; // mm of cardboard under a viewport pixel
    QPoint versEcran(QPointF mm) const;
    // The cardboard in view, mm.
    QRectF zoneVisible() const;

    static constexpr int kHeader = 70; // px of the track names
    static constexpr int kRuler = 64;  // px of the step ruler
    static constexpr double kMinScale = 0.002;
    static constexpr double kMaxScale = 40;

signals:
    void trouClique(std::size_t punch);
    void echelleChangee(double pixelsPerMm);
    void refus(const QString& why); // an edit of the mouse was refused

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void geometryChanged();
    void updateBars();
    void paintHeader(QPainter& p);
    void paintChecks(QPainter& p);
    void paintRuler(QPainter& p);
    void paintEdition(QPainter& p);
    bool editionPress(QMouseEvent* e);
    void followHead(QPointF head);
    double fitScale() const;

    BookModel& model_;
    double scale_ = 4;
    bool fit_ = true;
    bool follow_ = true;
    std::optional<double> cursor_;
    BookEditor* editeur_ = nullptr;
    bool ajout_ = false;
    // The drag under way: what it does, where it started and what it has done so far.
    enum class Glisse { Aucun, Ajout, Deplacer, Debut, Fin, Bande };
    Glisse glisse_ = Glisse::Aucun;
    int piste0_ = 0;
    long pas0_ = 0;
    QPoint point0_, point1_;
    long pasFait_ = 0;
    int pistesFaites_ = 0;
    long pas1_ = 0;
};

} // namespace grivo
