/*
 * Maps the instrument settings that accompany a parameter file to and from an INI file, with
 * QSettings doing the parsing and the writing. Reading fills one SideSettings in a single pass, as
 * trimmed text apart from the fast mode flag and the drum map, so numbers are left for the callers
 * to interpret. The three writers each hand a short list of key and value pairs to write_keys,
 * which touches those keys alone. Nothing is cached between calls: each opens the file afresh from
 * the path of the parameter file.
 */
#include "config/side_file.h"

#include "config/side_settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <utility>
#include <vector>

namespace grivo {

namespace {
constexpr const char* kPasPlis = "carton/pas_plis_mm";
constexpr const char* kLargeur = "machine/largeur_pas";
constexpr const char* kModeRapide = "mode_rapide/choisi";
constexpr const char* kDureeMinX = "mode_rapide/duree_pas_min_x_us";
constexpr const char* kDureeMinY = "mode_rapide/duree_pas_min_y_us";
constexpr const char* kAccelerationX = "mode_rapide/acceleration_x";
constexpr const char* kAccelerationY = "mode_rapide/acceleration_y";
constexpr const char* kStabilisation = "mode_rapide/stabilisation_ms";
constexpr const char* kMargeVitesse = "mode_rapide/marge_vitesse";
constexpr const char* kMargeAcceleration = "mode_rapide/marge_acceleration";
// Group and key come from the constants of config/side_settings.h, so a renamed key changes here
// for reading and writing together.
const QString kLargeurTouche =
    QString("%1/%2").arg(config::kLectureGroup, config::kLargeurToucheKey);
const QString kPontMin = QString("%1/%2").arg(config::kArrangementGroup, config::kPontMinKey);

QString shown(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}
bool write_keys(const std::string& setPath, const std::vector<std::pair<QString, QString>>& values);
} // namespace

std::string side_file_path(const std::string& setPath) {
    return config::side_file_path(setPath);
}

SideSettings read_side_file(const std::string& setPath) {
    SideSettings s;
    const QString path = shown(side_file_path(setPath));
    // A missing file, or a directory of that name, gives the defaults before QSettings is
    // involved.
    if (!QFileInfo(path).isFile()) return s;
    QSettings ini(path, QSettings::IniFormat);
    s.pas_plis = ini.value(kPasPlis).toString().trimmed();
    s.largeur_pas = ini.value(kLargeur).toString().trimmed();
    s.largeur_touche = ini.value(kLargeurTouche).toString().trimmed();
    // Only "1" turns the mode on; an absent key, "0" or "true" all read as off.
    s.mode_rapide = ini.value(kModeRapide).toString().trimmed() == "1";
    s.duree_pas_min_x_us = ini.value(kDureeMinX).toString().trimmed();
    s.duree_pas_min_y_us = ini.value(kDureeMinY).toString().trimmed();
    s.acceleration_x = ini.value(kAccelerationX).toString().trimmed();
    s.acceleration_y = ini.value(kAccelerationY).toString().trimmed();
    s.stabilisation_ms = ini.value(kStabilisation).toString().trimmed();
    s.marge_vitesse = ini.value(kMargeVitesse).toString().trimmed();
    s.marge_acceleration = ini.value(kMargeAcceleration).toString().trimmed();
    s.pont_min = ini.value(kPontMin).toString().trimmed();
    std::vector<std::pair<std::string, std::string>> drums;
    ini.beginGroup(config::kPercussionGroup);
    for (const QString& key : ini.childKeys())
        drums.emplace_back(key.toStdString(), ini.value(key).toString().trimmed().toStdString());
    ini.endGroup();
    s.percussion = config::carte_percussion(drums);
    return s;
}

bool write_side_file(const std::string& setPath, const SideSettings& s) {
    return write_keys(
        setPath, {{kPasPlis, s.pas_plis.trimmed()}, {kLargeurTouche, s.largeur_touche.trimmed()}});
}

// Off is stored as no key at all: the null string makes write_keys remove it, and read_side_file
// then finds a text other than "1".
bool write_fast_mode_choice(const std::string& setPath, bool mode_rapide) {
    return write_keys(setPath, {{kModeRapide, mode_rapide ? QStringLiteral("1") : QString()}});
}

bool write_fast_mode_ramps(const std::string& setPath, const QString& duree_pas_min_x_us,
                           const QString& acceleration_x, const QString& duree_pas_min_y_us,
                           const QString& acceleration_y) {
    return write_keys(setPath, {{kDureeMinX, duree_pas_min_x_us},
                                {kAccelerationX, acceleration_x},
                                {kDureeMinY, duree_pas_min_y_us},
                                {kAccelerationY, acceleration_y}});
}

namespace {
// Sets the keys of `values` (an empty value removes its key), keeping every other key.
bool write_keys(const std::string& setPath,
                const std::vector<std::pair<QString, QString>>& values) {
    const QString path = shown(side_file_path(setPath));
    bool any = false;
    for (const auto& [key, value] : values)
        any = any || !value.isEmpty();
    // With only removals asked for and no file, there is nothing to do, and no empty side file is
    // created. An existing file goes on, since its old keys must still be removed.
    if (!any && !QFileInfo::exists(path)) return true;
    QSettings ini(path, QSettings::IniFormat);
    for (const auto& [key, value] : values) {
        if (value.isEmpty())
            ini.remove(key);
        else
            ini.setValue(key, value);
    }
    // Without this call the write could wait until `ini` is destroyed, and the status below would
    // miss its failure.
    ini.sync(); // QSettings writes through a temporary file renamed over the old one
    return ini.status() == QSettings::NoError;
}

} // namespace

} // namespace grivo
