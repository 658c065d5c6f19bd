/*
 * Paints a centred disc in the stored colour; a colour change only schedules the repaint.
 */
#include "app/indicator.h"

#include <QPainter>

namespace grivo {

Indicator::Indicator(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    clearColor();
}

void Indicator::setColor(const QColor& c) {
    // Setting the same colour again costs no repaint, so a poll may call this freely.
    if (c == color_) return;
    color_ = c;
    update();
}

void Indicator::clearColor() {
    setColor(palette().color(QPalette::Button));
}

void Indicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves room for the outline: a 14 by 14 widget gets a disc of 12 at offset 1.
    const int d = qMin(width(), height()) - 2;
    QRectF circle((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    p.setPen(QPen(palette().color(QPalette::Dark), 1));
    p.setBrush(color_);
    p.drawEllipse(circle);
}

} // namespace grivo
