#include "config/side_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace grivo {

namespace {
constexpr const char* kPasPlis = "carton/pas_plis_mm";
constexpr const char* kLargeur = "machine/largeur_pas";

QString shown(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}
} // namespace

std::string side_file_path(const std::string& setPath) {
    return setPath + ".grivo";
}

SideSettings read_side_file(const std::string& setPath) {
    SideSettings s;
    const QString path = shown(side_file_path(setPath));
    if (!QFileInfo(path).isFile()) return s;
    QSettings ini(path, QSettings::IniFormat);
    s.pas_plis = ini.value(kPasPlis).toString().trimmed();
    s.largeur_pas = ini.value(kLargeur).toString().trimmed();
    return s;
}

bool write_side_file(const std::string& setPath, const SideSettings& s) {
    const QString path = shown(side_file_path(setPath));
    if (s.pas_plis.trimmed().isEmpty() && !QFileInfo::exists(path)) return true;
    QSettings ini(path, QSettings::IniFormat);
    if (s.pas_plis.trimmed().isEmpty())
        ini.remove(kPasPlis);
    else
        ini.setValue(kPasPlis, s.pas_plis.trimmed());
    ini.sync(); // QSettings writes through a temporary file renamed over the old one
    return ini.status() == QSettings::NoError;
}

} // namespace grivo
