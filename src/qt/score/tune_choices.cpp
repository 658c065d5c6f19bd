/*
 * Applies a tune's conversion choices to the plan shown and stores them in the preferences for
 * each file. A change goes through appliquer, which checks that choices may change, lets
 * reappliquer convert the kept notes, then pushes a ChoiceCommand whose undo and redo come back
 * through reappliquer. Each successful conversion is written by retenir, and retenus reads it back
 * when the score import asks for a file's choices. The choices in force are held by ScoreImport,
 * not copied here, so actuels() changes as soon as a conversion succeeds.
 */
#include "score/tune_choices.h"

#include "app/numbers.h"
#include "app/run_progress.h"
#include "app/shared_values.h"
#include "config/settings_fields.h"
#include "score/arrangement.h"
#include "score/book_model.h"
#include "score/score_import.h"

#include <QSettings>
#include <QUndoCommand>
#include <QUndoStack>
#include <filesystem>

namespace grivo {

namespace {
constexpr const char* kGroupe = "morceaux";
constexpr const char* kTransposition = "transposition";
constexpr const char* kPistes = "pistes";

// One change of the choices: done when it is pushed (the choice is applied first), undone and
// done again by converting the notes kept with the choices before or after it.
class ChoiceCommand : public QUndoCommand {
public:
    ChoiceCommand(TuneChoices& choices, score::ConversionChoices avant,
                  score::ConversionChoices apres, const QString& nom)
        : QUndoCommand(nom), choices_(choices), avant_(std::move(avant)), apres_(std::move(apres)) {
    }
    void undo() override { choices_.reappliquer(avant_); }
    // QUndoStack::push calls redo() at once. That first call only sets fait_, otherwise a choice
    // already applied would be converted a second time.
    void redo() override {
        if (fait_) choices_.reappliquer(apres_);
        fait_ = true;
    }

private:
    // The undo stack owns the commands, so this object must still exist whenever one of them is
    // undone or redone.
    TuneChoices& choices_;
    score::ConversionChoices avant_, apres_;
    bool fait_ = false; // applied before it was pushed
};

// Exactly one changed item gives the step its own name; several at once, or none named, fall back
// to "Arranger".
QString name_of_change(const score::ConversionChoices& avant,
                       const score::ConversionChoices& apres) {
    const std::vector<std::string> names = score::choix_changes(avant, apres);
    return names.size() == 1 ? QString::fromStdString(names.front()) : QStringLiteral("Arranger");
}
} // namespace

// Normalising is purely textual: "/a/b/../c.mid" and "/a/c.mid" give one key, "%2Fa%2Fc.mid", but
// symbolic links are not resolved. Encoding the slashes matters because QSettings takes "/" as a
// group separator, and the result is plain ASCII whatever bytes the name holds. If the absolute
// path cannot be found, the path is used as given.
QString cle_du_morceau(const std::string& fichier_midi) {
    std::error_code e;
    std::filesystem::path full = std::filesystem::absolute(fichier_midi, e);
    const std::string path = e ? fichier_midi : full.lexically_normal().string();
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QString::fromLatin1(bytes.toPercentEncoding());
}

TuneChoices::TuneChoices(ScoreImport& score, SettingsFields& fields, SharedValues& v,
                         RunProgress& progress, QSettings& preferences, BookModel& model,
                         QObject* parent)
    : QObject(parent), score_(score), fields_(fields), v_(v), preferences_(preferences),
      model_(model) {
    score.choixDuFichier = [this](const std::string& fichier) { return retenus(fichier); };
    connect(&progress, &RunProgress::runStarted, this, [this] {
        // The flag changes before the signal, since a listener that calls fige() in response must
        // get the new answer.
        enCours_ = true;
        emit figeChange();
    });
    connect(&progress, &RunProgress::runEnded, this, [this] {
        enCours_ = false;
        emit figeChange();
    });
    // Another tune (or a restored context): its choices start a history of their own.
    connect(&score, &ScoreImport::fichierLu, this, [this] {
        // A conversion again of the file in hand does not emit fichierLu, so applying or undoing a
        // choice leaves the history intact.
        if (pile_) pile_->clear();
    });
    // A new plan can change the answer of figeChoix(), for instance when the notes become edited
    // or return to the listing's.
    connect(&score, &ScoreImport::planMontre, this, &TuneChoices::figeChange);
}

score::ConversionChoices TuneChoices::retenus(const std::string& fichier_midi) const {
    score::ConversionChoices c;
    const QString key = QString("%1/%2/").arg(kGroupe, cle_du_morceau(fichier_midi));
    bool ok = false;
    const int t = preferences_.value(key + kTransposition, 0).toInt(&ok);
    // A stored value that is no number or is out of range, such as 130, is ignored and the default
    // transposition stays.
    if (ok && t >= -127 && t <= 127) c.transposition = t;
    std::vector<score::TrackChannel> parts;
    const std::string text = preferences_.value(key + kPistes).toString().toStdString();
    // Without a readable list, chosen stays unset, which means every part and not none.
    if (!text.empty() && score::parties_du_texte(text, parts)) c.chosen = parts;
    score::Arrangement a;
    const auto value = [&](const std::string& name) -> std::optional<std::string> {
        const QString k = key + QString::fromStdString(name);
        if (!preferences_.contains(k)) return std::nullopt;
        return preferences_.value(k).toString().toStdString();
    };
    if (score::arrangement_des_cles(value, a)) {
        // Made again with the instrument's values of now.
        const score::Arrangement now = valeursInstrument();
        a.percussion = now.percussion;
        a.pont_min_mm = now.pont_min_mm;
        a.largeur_touche_mm = now.largeur_touche_mm;
        c.arrangement = a;
    }
    return c;
}

void TuneChoices::retenir(const std::string& fichier_midi, const score::ConversionChoices& c) {
    const QString group = QString("%1/%2").arg(kGroupe, cle_du_morceau(fichier_midi));
    // Clearing the whole group first keeps a choice gone back to its default from surviving as an
    // old key: a transposition of 3 set back to 0 leaves no entry.
    preferences_.remove(group);
    if (c.transposition != 0) preferences_.setValue(group + "/" + kTransposition, c.transposition);
    if (c.chosen)
        preferences_.setValue(group + "/" + kPistes,
                              QString::fromStdString(score::texte_des_parties(*c.chosen)));
    for (const auto& [key, value] : score::cles_de_l_arrangement(c.arrangement, false))
        preferences_.setValue(group + "/" + QString::fromStdString(key),
                              QString::fromStdString(value));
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
    std::string why;
    // The rows are worked out from the listing's notes, not from notes edited in the book view.
    const auto rows = score::table_des_transpositions(
        sv.contenu.notes, sv.choix, conversion_settings(fields_), decimal_separator(), why);
    refus = QString::fromStdString(why);
    return rows;
}

score::Arrangement TuneChoices::valeursInstrument() const {
    score::Arrangement a;
    a.percussion = model_.percussion();
    a.pont_min_mm = val(fields_.text("Text14"));
    a.largeur_touche_mm = model_.largeurToucheMm();
    return a;
}

std::array<score::Decompte, score::kEtapes>
TuneChoices::decomptes(const score::ConversionChoices& choix, QString& refus) const {
    const score::ConversionSettings s = conversion_settings(fields_);
    refus = QString::fromStdString(score::refus_conversion(s, decimal_separator()));
    if (!refus.isEmpty()) return {};
    score::CheckSettings checks = score::check_settings_from(
        [this](std::string_view name) { return fields_.text(std::string(name)); },
        model_.percussion());
    // The minimum bridge comes from the choices being counted, replacing the one just read from
    // the fields.
    checks.Mini = choix.arrangement.pont_min_mm;
    return score::decomptes_des_etapes(score_.valeurs.contenu.notes, choix,
                                       score::note_geometry(s, decimal_separator()),
                                       score::contexte_arrangement(s), checks);
}

// Only computes the choices, starting from the current ones; nothing changes until they are passed
// to appliquer.
score::ConversionChoices TuneChoices::automatique() const {
    return score::arrangement_automatique(
        score_.valeurs.contenu.notes, actuels(), valeursInstrument(),
        score::contexte_arrangement(conversion_settings(fields_)));
}

// The first reason that holds is the one returned, and an empty string means the choices are free.
QString TuneChoices::fige() const {
    if (enCours_) return "Transposition et pistes inchangeables pendant une perforation";
    if (v_.RestitutionEnCours)
        return "Transposition et pistes inchangeables : le contexte restitué reprend le carton "
               "tel qu'il a été commencé";
    if (score_.valeurs.fichier_midi.empty()) return "Aucun fichier Midi converti";
    return {};
}

QString TuneChoices::figeChoix() const {
    if (const QString why = fige(); !why.isEmpty()) return why;
    if (score_.valeurs.notes_editees)
        return "Choix figés : le carton a été modifié (Annuler jusqu'avant la première "
               "modification pour les changer)";
    return {};
}

QString TuneChoices::appliquer(const score::ConversionChoices& choix, const QString& nom) {
    if (const QString why = figeChoix(); !why.isEmpty()) return why;
    // A copy is needed: actuels() refers to the import's own values, which the conversion below
    // replaces.
    const score::ConversionChoices avant = actuels();
    const QString why = reappliquer(choix);
    // Choices that come out equal to the previous ones add no step, so undo never lands on one
    // that changes nothing.
    if (!why.isEmpty() || !pile_ || actuels() == avant) return why;
    // The step keeps actuels() rather than choix, so redo restores what the plan was really made
    // with.
    pile_->push(new ChoiceCommand(*this, avant, actuels(),
                                  nom.isEmpty() ? name_of_change(avant, actuels()) : nom));
    return why;
}

QString TuneChoices::reappliquer(const score::ConversionChoices& choix) {
    const QString why = fige();
    if (!why.isEmpty()) return why;
    // An empty list is refused, while an unset one passes as every part.
    if (choix.chosen && choix.chosen->empty()) return "Choisir au moins une piste";
    if (!score_.appliqueChoix(choix).lu) return "La conversion n'a pas pu être refaite";
    // Stored only after the conversion succeeded, so a refused choice leaves the remembered ones
    // untouched.
    retenir(score_.valeurs.fichier_midi, score_.valeurs.choix);
    emit applique();
    return {};
}

} // namespace grivo
