/*
 * Writes and reads a widget's background in its own palette; the normal and grey colours are taken
 * from the application's palette at each call, so a widget already coloured keeps its colour when
 * that palette changes.
 */
#include "app/backgrounds.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace grivo {

void setBackground(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    const QPalette::ColorRole role = w->backgroundRole();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, role, c);
    w->setPalette(p);
    // A plain widget leaves its background unpainted unless auto-fill is on; a line edit paints
    // its own from the palette.
    if (!qobject_cast<QLineEdit*>(w)) w->setAutoFillBackground(true);
}

QColor background(const QWidget* w) {
    return w->palette().color(QPalette::Active, w->backgroundRole());
}

QColor normalBackground() {
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

QColor greyBackground() {
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

void setNormalBackground(QWidget* w) {
    setBackground(w, normalBackground());
}

void setGreyBackground(QWidget* w) {
    setBackground(w, greyBackground());
}

} // namespace grivo
