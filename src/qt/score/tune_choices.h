#pragma once
// The conversion's choices of a tune from the window: the transposition, the parts (tracks and
// channels) and the arrangement the plan shown was made with, changed from the book view
// ("Transposer...", "Pistes et canaux...", "Arranger...", "Arrangement automatique") and applied
// at once (the plan, the book view, its checks and its sound follow), each change one step of
// the book view's undo stack, and remembered for each MIDI file in the program's preferences,
// keyed by the file's full path, so that the file opened again, or as a later file of a
// sequence, is converted the same way. Every part, no transposition and no arrangement is
// today's conversion, and is remembered as nothing. The values of the arrangement (the minimum
// bridge, the key's width, the drum tracks) are the instrument's when a choice is made: the
// bridge planner's "Mini", the book view's key width and the side file's [percussion].

#include "score/arrangement.h"
#include "score/conversion_choices.h"
#include "score/tracks_and_channels.h"
#include "score/transposition.h"

#include <QObject>
#include <QString>
#include <array>
#include <string>
#include <vector>

class QSettings;
class QUndoStack;

namespace grivo {

class BookModel;
class RunProgress;
class ScoreImport;
class SettingsFields;
struct SharedValues;

class TuneChoices : public QObject {
    Q_OBJECT
public:
    // Gives the score import the choices of each file it converts.
    TuneChoices(ScoreImport& score, SettingsFields& fields, SharedValues& v, RunProgress& progress,
                QSettings& preferences, BookModel& model, QObject* parent = nullptr);

    // The choices remembered for a MIDI file (the file system's bytes); today's when none.
    score::ConversionChoices retenus(const std::string& fichier_midi) const;
    void retenir(const std::string& fichier_midi, const score::ConversionChoices& choix);

    // Those of the plan shown, and the parts of its file.
    const score::ConversionChoices& actuels() const;
    const std::vector<score::PartSummary>& parties() const;

    // For each transposition from -24 to +24, best first, the notes outside the scale and the
    // notes merged of the parts chosen now (with the arrangement of the plan), with the settings
    // of the fields; nothing, with the reason in `refus`, when the settings give no plan.
    std::vector<score::TranspositionFit> table(QString& refus) const;

    // The arrangement's values the instrument gives now (the choices not made).
    score::Arrangement valeursInstrument() const;
    // The checks counted after each step of the arrangement of `choix` (score/arrangement.h):
    // nothing, with the reason in `refus`, when the settings give no plan.
    std::array<score::Decompte, score::kEtapes> decomptes(const score::ConversionChoices& choix,
                                                          QString& refus) const;
    // The choices of the plan with the automatic arrangement.
    score::ConversionChoices automatique() const;

    // The undo stack the applied choices go on (the book view's).
    void setPile(QUndoStack* pile) { pile_ = pile; }
    QUndoStack* pile() const { return pile_; }

    // Why the choices cannot change now (a run under way, or a restored context to resume,
    // which punches the book it was saved with); empty when they can.
    QString fige() const;
    bool enPerforation() const { return enCours_; }
    // Why no choice can be applied now: fige(), or the book's notes edited (the choices would
    // convert the tune again without the edits); empty when they can.
    QString figeChoix() const;
    // The file in hand converted again with `choix` and the choice remembered for it, one step of
    // the undo stack named `nom` (else after the choice changed); empty when done, else why not.
    QString appliquer(const score::ConversionChoices& choix, const QString& nom = {});
    // The same without a step of the stack: what its steps do and undo.
    QString reappliquer(const score::ConversionChoices& choix);

signals:
    void applique();   // new choices were applied
    void figeChange(); // the choices became changeable, or no longer are

private:
    ScoreImport& score_;
    SettingsFields& fields_;
    SharedValues& v_;
    QSettings& preferences_;
    BookModel& model_;
    QUndoStack* pile_ = nullptr;
    bool enCours_ = false; // a run is under way (started and not ended)
};

// The key of a MIDI file in the preferences: its full path, percent-encoded.
QString cle_du_morceau(const std::string& fichier_midi);

} // namespace grivo
