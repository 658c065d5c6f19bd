/*
 * Keeps, in an INI file beside a .sav, what is needed to resume a book. Reading is tolerant: a
 * missing file gives nothing, while a missing or unreadable value leaves its own part empty and
 * the others still load. Writing opens the existing file, sets or removes the keys known here and
 * then syncs. Both directions go through the same key constants and the same pair of path
 * conversions, so what one writes the other reads back.
 */
#include "run/context_side_file.h"

#include "score/tracks_and_channels.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <vector>

namespace grivo {

namespace {

// The part before the slash is the INI section. Files already on disk carry these names, so a
// renamed key would no longer find its old value.
constexpr const char* kFichierParametres = "parametres/fichier";
constexpr const char* kTransposition = "conversion/transposition";
constexpr const char* kPistes = "conversion/pistes";
constexpr const char* kConversion = "conversion";
constexpr const char* kAvance = "avance_en_cours";
constexpr const char* kPasA = "avance_en_cours/pas_a";
constexpr const char* kPasB = "avance_en_cours/pas_b";
constexpr const char* kVerifier = "carton/pas_a_verifier";

QString shown(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

// A path as the file system names it: text when it is UTF-8, its bytes otherwise.
QVariant path_value(const std::string& path) {
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    const QString text = QString::fromUtf8(bytes);
    // Bytes that are not UTF-8 decode to replacement characters and encode back differently: a
    // lone E9 returns as EF BF BD. Such a path is stored as a byte array instead.
    if (text.toUtf8() == bytes) return text;
    return bytes;
}

// The inverse of path_value(): the stored type tells which form was written. An absent key gives
// "".
std::string path_of(const QVariant& v) {
    const QByteArray bytes =
        v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
    return bytes.toStdString();
}

// The transposition marks that choices were saved, as the writer sets it whenever there are any.
// One bad value, such as a transposition of 128, drops all the choices rather than resuming with
// half of them.
std::optional<score::ConversionChoices> choices_of(const QSettings& ini) {
    if (!ini.contains(kTransposition)) return std::nullopt;
    bool ok = false;
    score::ConversionChoices c;
    c.transposition = ini.value(kTransposition).toString().toInt(&ok);
    if (!ok || c.transposition < -127 || c.transposition > 127) return std::nullopt;
    const std::string parts = ini.value(kPistes).toString().trimmed().toStdString();
    // An empty text leaves chosen unset, which means every part.
    if (!parts.empty()) {
        std::vector<score::TrackChannel> chosen;
        if (!score::parties_du_texte(parts, chosen)) return std::nullopt;
        c.chosen = chosen;
    }
    // The arrangement with the values it was made with; none when the file has none of it.
    const auto value = [&ini](const std::string& key) -> std::optional<std::string> {
        const QString k = QString("%1/%2").arg(kConversion, QString::fromStdString(key));
        if (!ini.contains(k)) return std::nullopt;
        return ini.value(k).toString().trimmed().toStdString();
    };
    if (!score::arrangement_des_cles(value, c.arrangement)) return std::nullopt;
    return c;
}

// A step written by this file: a whole number of 32 bits.
std::optional<std::int32_t> step_of(const QSettings& ini, const char* key) {
    if (!ini.contains(key)) return std::nullopt;
    bool ok = false;
    const int n = ini.value(key).toString().trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

} // namespace

std::string context_side_path(const std::string& savPath) {
    return savPath + ".grivo";
}

std::optional<ContextSide> read_context_side(const std::string& savPath) {
    const QString path = shown(context_side_path(savPath));
    // Tested first because QSettings opens a missing path as an empty set, which would come back
    // as a side file with nothing in it.
    if (!QFileInfo(path).isFile()) return std::nullopt;
    const QSettings ini(path, QSettings::IniFormat);
    ContextSide c;
    c.fichier_parametres = path_of(ini.value(kFichierParametres));
    c.choix = choices_of(ini);
    const std::optional<std::int32_t> a = step_of(ini, kPasA), b = step_of(ini, kPasB);
    // An advance needs both of its ends; one step alone is ignored.
    if (a && b) c.avance = run::AvanceEnCours{*a, *b};
    c.verifier = step_of(ini, kVerifier);
    return c;
}

bool write_context_side(const std::string& savPath, const ContextSide& c) {
    QSettings ini(shown(context_side_path(savPath)), QSettings::IniFormat);
    if (c.fichier_parametres.empty())
        ini.remove(kFichierParametres);
    else
        ini.setValue(kFichierParametres, path_value(c.fichier_parametres));
    if (c.choix) {
        ini.setValue(kTransposition, QString::number(c.choix->transposition));
        ini.setValue(kPistes, c.choix->chosen ? QString::fromStdString(
                                                    score::texte_des_parties(*c.choix->chosen))
                                              : QString());
        // The arrangement's keys are relative to this group until endGroup(). All of them are
        // removed first, so that none survives from an earlier arrangement.
        ini.beginGroup(kConversion);
        for (const std::string& key : score::toutes_les_cles_de_l_arrangement())
            ini.remove(QString::fromStdString(key));
        for (const auto& [key, value] : score::cles_de_l_arrangement(c.choix->arrangement, true))
            ini.setValue(QString::fromStdString(key), QString::fromStdString(value));
        ini.endGroup();
    } else {
        ini.remove("conversion");
    }
    if (c.avance) {
        ini.setValue(kPasA, QString::number(c.avance->a));
        ini.setValue(kPasB, QString::number(c.avance->b));
    } else {
        // Removing the group name takes both steps with it, so an answered advance is not asked
        // about at the next restore.
        ini.remove(kAvance);
    }
    if (c.verifier)
        ini.setValue(kVerifier, QString::number(*c.verifier));
    else
        ini.remove(kVerifier);
    ini.sync(); // through a temporary file renamed over the old one
    // setValue() changes memory only; a failed write shows in the status once sync() has run.
    return ini.status() == QSettings::NoError;
}

} // namespace grivo
