#pragma once
// Between the core's texts (std::string) and the widgets' (QString), and the counts a progress
// bar takes: one conversion for every handler.

#include <QString>
#include <string>

class QLineEdit;

namespace grivo {

// A core text shown by a widget (UTF-8).
QString q(const std::string& s);

// The text of a box as the core reads it.
std::string text(const QLineEdit* e);

// A count as a progress bar's value: 0 to INT_MAX.
int progress_int(long long n);

} // namespace grivo
