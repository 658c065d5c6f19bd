#pragma once
// Parameter sets as field texts, written as .set files for the tests.

#include "config/parameter_fields.h"
#include "config/set_file.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <map>
#include <string>

namespace grivo::test {

// A parameter set as field texts ("1"/"0" for options), from the design defaults.
using SetValues = std::map<std::string, std::string>;

inline SetValues default_set() {
    SetValues s;
    for (const config::FieldInfo& info : config::parameter_fields())
        s[info.name] = info.defaultText;
    for (int i = 1; i <= config::kTrackCount; ++i) {
        s["Note(" + std::to_string(i) + ")"] = config::default_note(i);
        s["Position(" + std::to_string(i) + ")"] = config::default_position(i);
    }
    return s;
}

// The file content of a set, cut to its first `lines` lines when given.
inline QByteArray set_file_bytes(const SetValues& s, std::int32_t reserve = 0, int lines = -1) {
    const std::string all =
        config::write_set([&](const std::string& f) { return s.at(f); }, reserve);
    QByteArray bytes(all.data(), static_cast<qsizetype>(all.size()));
    if (lines < 0) return bytes;
    qsizetype end = 0;
    for (int i = 0; i < lines; ++i)
        end = bytes.indexOf("\r\n", end) + 2;
    return bytes.left(end);
}

inline bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace grivo::test
