/*
 * Plays the notes of the chosen source and turns the player's state into signals. ecouter() hands
 * the notes to the player and starts a timer; each tick, suivre() reads the state and reports the
 * position, the end or a failure. joue_ holds what listeners were last told, so etatChange is sent
 * only when it flips. A change of plan, key width, source or program during play calls ecouter()
 * again at the current position. Exports use the same notes, the WAV one being rendered on another
 * thread.
 */
#include "score/book_listening.h"

#include "app/file_names.h"
#include "app/files.h"
#include "player.h"
#include "score/book_model.h"
#include "score/score_import.h"
#include "score/sound_files.h"

#include <QSettings>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>

namespace grivo {

namespace {
constexpr const char* kCleSource = "son/source";
constexpr const char* kCleProgramme = "son/programme";
constexpr int kSuiviMs = 25; // how often the position is read while playing
} // namespace

BookListening::BookListening(BookModel& model, ScoreImport& score, QSettings& preferences,
                             QObject* parent)
    : QObject(parent), model_(model), score_(score), preferences_(preferences),
      player_(std::make_unique<sound::Player>()) {
    source_ =
        preferences.value(kCleSource).toString() == "fichier" ? Source::Fichier : Source::Carton;
    bool ok = false;
    const int p = preferences.value(kCleProgramme).toInt(&ok);
    // The preference counts from 1 and the member from 0: 1 is stored for program 0. A missing,
    // unreadable or out of range value leaves the default.
    if (ok && p >= 1 && p <= 128) programme_ = p - 1;
    suivi_ = new QTimer(this);
    suivi_->setTimerType(Qt::PreciseTimer);
    suivi_->setInterval(kSuiviMs);
    connect(suivi_, &QTimer::timeout, this, &BookListening::suivre);
    wav_ = new QFutureWatcher<sound::FichierWav>(this);
    connect(wav_, &QFutureWatcherBase::finished, this, [this] {
        const sound::FichierWav w = wav_->result();
        emit exportFini(w.ok,
                        w.ok ? QString("Son exporté : %1")
                                   .arg(QFile::decodeName(wav_->property("chemin").toByteArray()))
                             : QString::fromStdString(w.message));
    });
    // What is heard follows the plan: a new plan (a new transposition, other parts) or another
    // key width while it plays, and it goes on from where it was with the new notes.
    const auto again = [this] {
        if (joue_) ecouter(static_cast<double>(player_->position_ms()));
    };
    connect(&model, &BookModel::nouveauPlan, this, again);
    connect(&model, &BookModel::largeurToucheChange, this, again);
}

BookListening::~BookListening() = default;

sound::SynthSettings BookListening::reglagesSon() const {
    sound::SynthSettings s;
    s.programme = programme_;
    return s;
}

// The file source takes the notes of the tune with the conversion's choices; the cardboard source
// takes the geometry, and gives no notes when that geometry is not ok.
std::vector<score::SoundNote> BookListening::notes() {
    if (source_ == Source::Fichier)
        return score::notes_du_fichier(score_.valeurs.contenu.notes, score_.valeurs.choix,
                                       score_.valeurs.contexte);
    const score::BookGeometry& g = model_.geometrie();
    if (!g.ok()) return {};
    return score::notes_du_carton(g, {model_.largeurToucheMm()});
}

void BookListening::ecouter(double from_ms) {
    // A negative time starts at 0 and fractions are cut: 1250.7 plays from 1250 ms.
    player_->jouer(notes(), std::max(0LL, static_cast<long long>(from_ms)), reglagesSon());
    suivi_->start();
    if (!joue_) {
        joue_ = true;
        emit etatChange(true);
    }
}

void BookListening::arreter() {
    player_->arreter();
    fin();
}

// Shared by each way of stopping; the timer is stopped in any case, the signal sent only if play
// had been announced.
void BookListening::fin() {
    suivi_->stop();
    if (!joue_) return;
    joue_ = false;
    emit etatChange(false);
}

void BookListening::suivre() {
    switch (player_->etat()) {
    case sound::Player::Etat::Joue:
        emit position(static_cast<double>(player_->position_ms()));
        return;
    case sound::Player::Etat::Fini:
        // Sends the final position before stopping, since no further tick will report it.
        emit position(static_cast<double>(player_->position_ms()));
        arreter();
        return;
    case sound::Player::Etat::Echec:
        // Play ends before the reason is told, so that joue() is already false for whoever
        // receives sansSon.
        fin();
        emit sansSon(QString::fromStdString(player_->message()));
        return;
    case sound::Player::Etat::Arrete:
        fin();
        return;
    // Nothing to report yet: the timer keeps running until the output opens or fails.
    case sound::Player::Etat::Ouverture:
        return;
    }
}

void BookListening::setSource(Source s) {
    if (s == source_) return;
    source_ = s;
    preferences_.setValue(kCleSource, s == Source::Fichier ? "fichier" : "carton");
    if (joue_) ecouter(static_cast<double>(player_->position_ms()));
}

void BookListening::setProgramme(int programme) {
    programme = std::clamp(programme, 0, 127);
    if (programme == programme_) return;
    programme_ = programme;
    preferences_.setValue(kCleProgramme, programme + 1);
    if (joue_) ecouter(static_cast<double>(player_->position_ms()));
}

bool BookListening::exporterMidi(const QString& path, QString& message) {
    const std::string bytes = score::fichier_midi_des_notes(notes(), programme_);
    if (!write_file_atomically(path_bytes(path), bytes)) {
        message = QString("Impossible d'écrire le fichier %1").arg(path);
        return false;
    }
    message = QString("Son exporté : %1").arg(path);
    return true;
}

bool BookListening::exporterWav(const QString& path) {
    // Refused before the property is touched, as the finished handler still needs the path of the
    // export under way.
    if (exportEnCours()) return false;
    wav_->setProperty("chemin", QFile::encodeName(path));
    wav_->setFuture(
        QtConcurrent::run([notes = notes(), s = reglagesSon(), file = path_bytes(path)] {
            return sound::ecrire_wav(notes, s, file);
        }));
    return true;
}

bool BookListening::exportEnCours() const {
    return wav_->isRunning();
}

} // namespace grivo
