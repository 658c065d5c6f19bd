/*
 * Lets QLabel handle a double-click first, then signals it for the left button only.
 */
#include "app/double_click_label.h"

#include <QMouseEvent>

namespace grivo {

void DoubleClickLabel::mouseDoubleClickEvent(QMouseEvent* e) {
    QLabel::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) emit doubleClicked();
}

} // namespace grivo
