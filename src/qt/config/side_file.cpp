#include "config/side_file.h"

#include "config/side_settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace grivo {

namespace {
constexpr const char* kPasPlis = "carton/pas_plis_mm";
constexpr const char* kLargeur = "machine/largeur_pas";
const QString kLargeurTouche =
    QString("%1/%2").arg(config::kLectureGroup, config::kLargeurToucheKey);

QString shown(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}
} // namespace

std::string side_file_path(const std::string& setPath) {
    return config::side_file_path(setPath);
}

SideSettings read_side_file(const std::string& setPath) {
    SideSettings s;
    const QString path = shown(side_file_path(setPath));
    if (!QFileInfo(path).isFile()) return s;
    QSettings ini(path, QSettings::IniFormat);
    s.pas_plis = ini.value(kPasPlis).toString().trimmed();
    s.largeur_pas = ini.value(kLargeur).toString().trimmed();
    s.largeur_touche = ini.value(kLargeurTouche).toString().trimmed();
    return s;
}

bool write_side_file(const std::string& setPath, const SideSettings& s) {
    const QString path = shown(side_file_path(setPath));
    const std::pair<QString, QString> values[] = {{kPasPlis, s.pas_plis.trimmed()},
                                                  {kLargeurTouche, s.largeur_touche.trimmed()}};
    bool any = false;
    for (const auto& [key, value] : values)
        any = any || !value.isEmpty();
    if (!any && !QFileInfo::exists(path)) return true;
    QSettings ini(path, QSettings::IniFormat);
    for (const auto& [key, value] : values) {
        if (value.isEmpty())
            ini.remove(key);
        else
            ini.setValue(key, value);
    }
    ini.sync(); // QSettings writes through a temporary file renamed over the old one
    return ini.status() == QSettings::NoError;
}

} // namespace grivo
