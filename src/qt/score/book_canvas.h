#pragma once
// The cardboard of the book view, drawn at a chosen scale (pixels per millimetre) from the
// book model: the part in view only, found through the geometry's bands, so that the largest
// book scrolls as fast as a small one. The tracks run down the view, the book's start at the
// top; a header names each track (note name and MIDI number), a ruler on the left gives the
// punch steps and the millimetres. Ctrl+wheel and the keys +, - zoom, 0 fits the width; the
// wheel and the scroll bars scroll; a click on a hole tells which one it is.

#include <QAbstractScrollArea>
#include <QPointF>
#include <cstddef>
#include <optional>

namespace grivo {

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

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void geometryChanged();
    void updateBars();
    void paintHeader(QPainter& p);
    void paintChecks(QPainter& p);
    void paintRuler(QPainter& p);
    void followHead(QPointF head);
    double fitScale() const;

    BookModel& model_;
    double scale_ = 4;
    bool fit_ = true;
    bool follow_ = true;
    std::optional<double> cursor_;
};

} // namespace grivo
