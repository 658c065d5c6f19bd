#include "app/file_names.h"

#include <QFile>
#include <dirent.h>

namespace grivo {

namespace {
std::string encoded(const QString& text) {
    const QByteArray b = QFile::encodeName(text);
    return {b.constData(), static_cast<std::size_t>(b.size())};
}

// The entry of `folder` (bytes) that is shown as `name`; empty when there is none.
std::string entry_shown_as(const std::string& folder, const QString& name) {
    std::string found;
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir) return found;
    while (const dirent* e = ::readdir(dir)) {
        if (shown_name(e->d_name) == name) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}
} // namespace

QString shown_name(const std::string& bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string path_bytes(const QString& path) {
    const std::string direct = encoded(path);
    if (shown_name(direct) == path && !path.contains(QChar::ReplacementCharacter)) return direct;
    // Element by element from the root (or the current folder for a relative path).
    std::string out = path.startsWith('/') ? "" : ".";
    for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
        std::string bytes = encoded(part);
        if (part.contains(QChar::ReplacementCharacter)) {
            const std::string found = entry_shown_as(out, part);
            if (!found.empty()) bytes = found;
        }
        out += '/' + bytes;
    }
    if (!path.startsWith('/') && out.rfind("./", 0) == 0) out.erase(0, 2);
    return out;
}

} // namespace grivo
