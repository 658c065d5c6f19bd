#pragma once
// Sizes given in twips (1/1440 inch) turned into pixels at the screen's logical resolution.

#include <QRect>
#include <QSize>

class QWidget;

namespace grivo {

// px = twips × logical DPI / 1440, horizontally with the X resolution, vertically with the Y one.
QSize twips_to_pixels(const QWidget* w, QSize twips);
QRect twips_to_pixels(const QWidget* w, QRect twips);

} // namespace grivo
