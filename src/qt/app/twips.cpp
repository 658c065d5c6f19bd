/*
 * Converts sizes and rectangles from twips to whole pixels, each axis with its own resolution.
 */
#include "app/twips.h"

#include <QWidget>
#include <cmath>

namespace grivo {

namespace {
int scaled(int twips, int dpi) {
    // Computed in double and rounded to nearest: at 96 DPI, 100 twips give 6.67, hence 7 pixels.
    return static_cast<int>(std::lround(twips * static_cast<double>(dpi) / 1440.0));
}
} // namespace

QSize twips_to_pixels(const QWidget* w, QSize twips) {
    return {scaled(twips.width(), w->logicalDpiX()), scaled(twips.height(), w->logicalDpiY())};
}

QRect twips_to_pixels(const QWidget* w, QRect twips) {
    return {scaled(twips.x(), w->logicalDpiX()), scaled(twips.y(), w->logicalDpiY()),
            scaled(twips.width(), w->logicalDpiX()), scaled(twips.height(), w->logicalDpiY())};
}

} // namespace grivo
