/*
 * Converts text both ways as UTF-8 and clamps a count before narrowing it, so 3000000000 gives
 * INT_MAX.
 */
#include "app/texts.h"

#include <QLineEdit>
#include <algorithm>
#include <climits>

namespace grivo {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

std::string text(const QLineEdit* e) {
    return e->text().toStdString();
}

int progress_int(long long n) {
    return static_cast<int>(std::clamp<long long>(n, 0, INT_MAX));
}

} // namespace grivo
