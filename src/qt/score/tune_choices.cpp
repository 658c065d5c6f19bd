/*
 * Remembers the transposition and parts of MIDI files in the preferences and applies new ones to
 * the file in hand. The score import calls retenus through the function set in the constructor
 * when it opens a file without restored choices. In the other direction, appliquer has the import
 * convert again, then stores the result with retenir. The run's start and end signals keep the
 * flag by which fige blocks changes.
 */
#include "score/tune_choices.h"

#include "app/run_progress.h"
#include "app/shared_values.h"
#include "score/score_import.h"

#include <QSettings>
#include <filesystem>

namespace grivo {

namespace {
constexpr const char* kGroupe = "morceaux";
constexpr const char* kTransposition = "transposition";
constexpr const char* kPistes = "pistes";
} // namespace

// Encoding turns "/" into "%2F", which QSettings would otherwise take as a group separator. The
// path is normalized by its text alone, so "/a/b/../c.mid" and "/a/c.mid" share a key, but a
// symbolic link keeps its own. If no absolute path can be made, the path is used as given.
QString cle_du_morceau(const std::string& fichier_midi) {
    std::error_code e;
    std::filesystem::path full = std::filesystem::absolute(fichier_midi, e);
    const std::string path = e ? fichier_midi : full.lexically_normal().string();
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QString::fromLatin1(bytes.toPercentEncoding());
}

TuneChoices::TuneChoices(ScoreImport& score, SettingsFields& fields, SharedValues& v,
                         RunProgress& progress, QSettings& preferences, QObject* parent)
    : QObject(parent), score_(score), fields_(fields), v_(v), preferences_(preferences) {
    score.choixDuFichier = [this](const std::string& fichier) { return retenus(fichier); };
    connect(&progress, &RunProgress::runStarted, this, [this] { enCours_ = true; });
    connect(&progress, &RunProgress::runEnded, this, [this] { enCours_ = false; });
}

score::ConversionChoices TuneChoices::retenus(const std::string& fichier_midi) const {
    score::ConversionChoices c;
    const QString key = QString("%1/%2/").arg(kGroupe, cle_du_morceau(fichier_midi));
    bool ok = false;
    const int t = preferences_.value(key + kTransposition, 0).toInt(&ok);
    // A stored value that is no number or lies outside -127..127 is ignored, leaving the default.
    if (ok && t >= -127 && t <= 127) c.transposition = t;
    std::vector<score::TrackChannel> parts;
    const std::string text = preferences_.value(key + kPistes).toString().toStdString();
    // Text that cannot be parsed leaves chosen unset, which means every part.
    if (!text.empty() && score::parties_du_texte(text, parts)) c.chosen = parts;
    return c;
}

void TuneChoices::retenir(const std::string& fichier_midi, const score::ConversionChoices& c) {
    const QString group = QString("%1/%2").arg(kGroupe, cle_du_morceau(fichier_midi));
    // Default choices are not written, so without this removal an old transposition of 3 would
    // survive a return to 0.
    preferences_.remove(group);
    if (c.transposition != 0) preferences_.setValue(group + "/" + kTransposition, c.transposition);
    if (c.chosen)
        preferences_.setValue(group + "/" + kPistes,
                              QString::fromStdString(score::texte_des_parties(*c.chosen)));
    preferences_.sync();
}

const score::ConversionChoices& TuneChoices::actuels() const {
    return score_.valeurs.choix;
}

const std::vector<score::PartSummary>& TuneChoices::parties() const {
    return score_.valeurs.contenu.parts;
}

std::vector<score::TranspositionFit> TuneChoices::table(QString& refus) const {
    const ScoreValues& sv = score_.valeurs;
    const score::TranspositionBasis basis =
        score::base_des_transpositions(score::notes_choisies(sv.contenu.notes, sv.choix.chosen),
                                       conversion_settings(fields_), decimal_separator());
    refus = QString::fromStdString(basis.refus);
    if (!basis.refus.empty()) return {};
    return score::table_des_transpositions(basis);
}

QString TuneChoices::fige() const {
    if (enCours_) return "Transposition et pistes inchangeables pendant une perforation";
    if (v_.RestitutionEnCours)
        return "Transposition et pistes inchangeables : le contexte restitué reprend le carton "
               "tel qu'il a été commencé";
    if (score_.valeurs.fichier_midi.empty()) return "Aucun fichier Midi converti";
    return {};
}

QString TuneChoices::appliquer(const score::ConversionChoices& choix) {
    const QString why = fige();
    if (!why.isEmpty()) return why;
    // An empty selection differs from an unset one: unset stands for every part, empty for none.
    if (choix.chosen && choix.chosen->empty()) return "Choisir au moins une piste";
    if (!score_.appliqueChoix(choix).lu) return "La conversion n'a pas pu être refaite";
    // Stores the choices the import kept, not the argument, because parts the file lacks have been
    // dropped from them.
    retenir(score_.valeurs.fichier_midi, score_.valeurs.choix);
    emit applique();
    return {};
}

} // namespace grivo
