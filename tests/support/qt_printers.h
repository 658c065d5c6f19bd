#pragma once
// Readable failures: texts of the journal and of the fields as text, not as bytes.

#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
