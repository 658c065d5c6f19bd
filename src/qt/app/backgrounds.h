#pragma once
// Background colours of fields and lamps, set through the palette so that they show whether
// the widget is enabled or not, and so that they can be read back.

#include <QColor>

class QWidget;

namespace grivo {

// The widget's background colour (the palette role it paints its background with).
void setBackground(QWidget* w, const QColor& c);
QColor background(const QWidget* w);

// The normal background of an editable field (the palette's base colour, white) and the grey
// one of a field the current mode does not use (the palette's button colour).
QColor normalBackground();
QColor greyBackground();
void setNormalBackground(QWidget* w);
void setGreyBackground(QWidget* w);

} // namespace grivo
