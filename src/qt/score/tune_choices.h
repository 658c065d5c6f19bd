#pragma once
// The conversion's choices of a tune from the window: the transposition and the parts (tracks
// and channels) the plan shown was made with, changed from the book view ("Transposer...",
// "Pistes et canaux...") and applied at once (the plan, the book view, its checks and its sound
// follow), and remembered for each MIDI file in the program's preferences, keyed by the file's
// full path, so that the file opened again, or as a later file of a sequence, is converted the
// same way. Every part and no transposition is today's conversion, and is remembered as nothing.

#include "score/conversion_choices.h"
#include "score/tracks_and_channels.h"
#include "score/transposition.h"

#include <QObject>
#include <QString>
#include <string>
#include <vector>

class QSettings;

namespace grivo {

class RunProgress;
class ScoreImport;
class SettingsFields;
struct SharedValues;

class TuneChoices : public QObject {
    Q_OBJECT
public:
    // Gives the score import the choices of each file it converts.
    TuneChoices(ScoreImport& score, SettingsFields& fields, SharedValues& v, RunProgress& progress,
                QSettings& preferences, QObject* parent = nullptr);

    // The choices remembered for a MIDI file (the file system's bytes); today's when none.
    score::ConversionChoices retenus(const std::string& fichier_midi) const;
    void retenir(const std::string& fichier_midi, const score::ConversionChoices& choix);

    // Those of the plan shown, and the parts of its file.
    const score::ConversionChoices& actuels() const;
    const std::vector<score::PartSummary>& parties() const;

    // For each transposition from -24 to +24, best first, the notes outside the scale and the
    // notes merged of the parts chosen now, with the settings of the fields; nothing, with the
    // reason in `refus`, when the settings give no plan.
    std::vector<score::TranspositionFit> table(QString& refus) const;

    // Why the choices cannot change now (a run under way, or a restored context to resume,
    // which punches the book it was saved with); empty when they can.
    QString fige() const;
    // The file in hand converted again with `choix` and the choice remembered for it; empty when
    // done, else why not.
    QString appliquer(const score::ConversionChoices& choix);

signals:
    void applique(); // new choices were applied

private:
    ScoreImport& score_;
    SettingsFields& fields_;
    SharedValues& v_;
    QSettings& preferences_;
    bool enCours_ = false; // a run is under way (started and not ended)
};

// The key of a MIDI file in the preferences: its full path, percent-encoded.
QString cle_du_morceau(const std::string& fichier_midi);

} // namespace grivo
