#pragma once
// Listening to the book in the window: what the cardboard plays (from the book's geometry and
// the instrument's key width) or, to compare, the MIDI file as written (with the choices of the
// conversion), played from the start or from any time through the audio output
// (sound/player.h), its position told as it plays; and the same sound exported as a MIDI file
// and as a WAV file (rendered away from the window's thread), the same files as
// grivo-cli audio writes. The source and the General MIDI preset are the program's preferences.
//
// Nothing waits here: the output opens on a thread of its own, and a timer of the window reads
// what the player does. The position follows the output's clock, not the window's: it is a
// display, as the time of a run is.

#include "score/book_sound.h"
#include "synthesizer.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QSettings;
class QTimer;

namespace grivo {

namespace sound {
class Player;
}

class BookModel;
class ScoreImport;

class BookListening : public QObject {
    Q_OBJECT
public:
    enum class Source { Carton, Fichier };

    BookListening(BookModel& model, ScoreImport& score, QSettings& preferences,
                  QObject* parent = nullptr);
    ~BookListening() override;

    // Plays from `from_ms` of the piece; while it plays, it starts again there.
    void ecouter(double from_ms);
    void arreter();
    // Playing, or opening the output to play.
    bool joue() const { return joue_; }

    Source source() const { return source_; }
    void setSource(Source s);
    int programme() const { return programme_; } // General MIDI program, 0..127
    void setProgramme(int programme);
    sound::SynthSettings reglagesSon() const;

    // The notes of the source for the plan shown.
    std::vector<score::SoundNote> notes();

    // The sound as a Standard MIDI File at `path` (through a temporary file); false with the
    // reason in `message`, else what was written.
    bool exporterMidi(const QString& path, QString& message);
    // The sound rendered into a WAV file at `path`, away from the window's thread; exportFini
    // tells the end. False (and nothing started) while another one is being written.
    bool exporterWav(const QString& path);
    bool exportEnCours() const;

    const sound::Player& lecteur() const { return *player_; }

signals:
    void etatChange(bool joue);
    // Time in the piece of the sound heard now, while it plays.
    void position(double ms);
    // Why no sound comes (no audio output, no FluidSynth, no SoundFont), in French.
    void sansSon(const QString& message);
    void exportFini(bool ok, const QString& message);

private:
    void suivre();
    void fin();

    BookModel& model_;
    ScoreImport& score_;
    QSettings& preferences_;
    std::unique_ptr<sound::Player> player_;
    QTimer* suivi_ = nullptr;
    bool joue_ = false;
    Source source_ = Source::Carton;
    int programme_ = score::kProgrammeParDefaut;
    QFutureWatcher<sound::FichierWav>* wav_ = nullptr;
};

} // namespace grivo
