#include "app/mouse_pointer.h"

#include <QApplication>

namespace grivo {

namespace {
// Whether this helper holds one override cursor of the application.
bool busy = false;
} // namespace

void pointeur_occupe() {
    if (busy) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busy = true;
}

void pointeur_normal() {
    if (!busy) return;
    QApplication::restoreOverrideCursor();
    busy = false;
}

bool pointeur_est_occupe() {
    return busy;
}

} // namespace grivo
