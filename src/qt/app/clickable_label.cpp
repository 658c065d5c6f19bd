/*
 * Turns a left-button release inside the label into a click; releasing outside cancels it.
 */
#include "app/clickable_label.h"

#include <QMouseEvent>

namespace grivo {

void ClickableLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

} // namespace grivo
