/*
 * Keeps a book's transposition and its list of parts as two keys of the INI file beside the .sav.
 * The transposition key marks that choices are present, so the reader gives nothing without it and
 * the writer sets both keys together. A value that does not parse, or is out of range, makes the
 * whole read give nothing rather than a half-filled result.
 */
#include "run/context_choices.h"

#include "score/tracks_and_channels.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace grivo {

namespace {

constexpr const char* kTransposition = "conversion/transposition";
constexpr const char* kPistes = "conversion/pistes";

QString side_of(const std::string& savPath) {
    const std::string side = savPath + ".grivo";
    return QFile::decodeName(QByteArray(side.data(), static_cast<qsizetype>(side.size())));
}

} // namespace

std::optional<score::ConversionChoices> read_context_choices(const std::string& savPath) {
    const QString path = side_of(savPath);
    if (!QFileInfo(path).isFile()) return std::nullopt;
    const QSettings ini(path, QSettings::IniFormat);
    if (!ini.contains(kTransposition)) return std::nullopt;
    bool ok = false;
    score::ConversionChoices c;
    c.transposition = ini.value(kTransposition).toString().toInt(&ok);
    // toInt gives 0 on failure, itself a valid transposition, so ok is tested too; 127 passes, 128
    // is refused.
    if (!ok || c.transposition < -127 || c.transposition > 127) return std::nullopt;
    const std::string parts = ini.value(kPistes).toString().trimmed().toStdString();
    if (!parts.empty()) {
        std::vector<score::TrackChannel> chosen;
        if (!score::parties_du_texte(parts, chosen)) return std::nullopt;
        c.chosen = chosen;
    }
    return c;
}

bool write_context_choices(const std::string& savPath, const score::ConversionChoices& choix) {
    QSettings ini(side_of(savPath), QSettings::IniFormat);
    const QString transposition = QString::number(choix.transposition);
    const QString parts =
        choix.chosen ? QString::fromStdString(score::texte_des_parties(*choix.chosen)) : QString();
    // A missing key reads as the same empty text as "every part", so contains() is needed to tell
    // them apart.
    if (ini.value(kTransposition).toString() == transposition && ini.contains(kPistes) &&
        ini.value(kPistes).toString() == parts)
        return true; // as it is already
    ini.setValue(kTransposition, transposition);
    ini.setValue(kPistes, parts);
    ini.sync(); // through a temporary file renamed over the old one
    return ini.status() == QSettings::NoError;
}

} // namespace grivo
