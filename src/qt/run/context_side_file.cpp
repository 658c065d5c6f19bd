#include "run/context_side_file.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace grivo {

namespace {

constexpr const char* kFichierParametres = "parametres/fichier";

QString shown(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

// A path as the file system names it: text when it is UTF-8, its bytes otherwise.
QVariant path_value(const std::string& path) {
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() == bytes) return text;
    return bytes;
}

std::string path_of(const QVariant& v) {
    const QByteArray bytes =
        v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
    return bytes.toStdString();
}

} // namespace

std::string context_side_path(const std::string& savPath) {
    return savPath + ".grivo";
}

std::optional<ContextSide> read_context_side(const std::string& savPath) {
    const QString path = shown(context_side_path(savPath));
    if (!QFileInfo(path).isFile()) return std::nullopt;
    QSettings ini(path, QSettings::IniFormat);
    ContextSide c;
    c.fichier_parametres = path_of(ini.value(kFichierParametres));
    return c;
}

bool write_context_side(const std::string& savPath, const ContextSide& c) {
    QSettings ini(shown(context_side_path(savPath)), QSettings::IniFormat);
    if (c.fichier_parametres.empty())
        ini.remove(kFichierParametres);
    else
        ini.setValue(kFichierParametres, path_value(c.fichier_parametres));
    ini.sync(); // through a temporary file renamed over the old one
    return ini.status() == QSettings::NoError;
}

} // namespace grivo
