/*
 * Turns the signals of the message lines and of the run into timed entries, all stored through
 * add(). A fault pause sets faultOpen_, and from then on each new entry rewrites the whole journal
 * file, until the run resumes or ends.
 */
#include "app/message_journal.h"

#include "app/files.h"
#include "app/message_lines.h"
#include "app/run_progress.h"

#include <QDateTime>

namespace grivo {

namespace {
constexpr const char* kLigneEffacee = "(ligne des défauts effacée)";
} // namespace

MessageJournal::MessageJournal(MessageLines& messages, RunProgress& progress,
                               std::string chemin_appli, QObject* parent)
    : QObject(parent), chemin_appli_(std::move(chemin_appli)) {
    connect(&messages, &MessageLines::serviceWritten, this,
            [this](const QString& t) { add(JournalKind::Service, t); });
    // The texts "", "X", "", "" leave two entries, "X" and one clearing, because the line counts
    // as empty at the start.
    connect(&messages, &MessageLines::faultWritten, this, [this](const QString& t) {
        // Emptying a line already empty tells nothing.
        if (t.isEmpty() && ligneDefautVide_) return;
        ligneDefautVide_ = t.isEmpty();
        add(genre_ligne_defaut(t.toStdString()), t.isEmpty() ? QString(kLigneEffacee) : t);
    });
    connect(&progress, &RunProgress::runPaused, this, [this](bool fault, const QString&) {
        if (!fault) return;
        faultOpen_ = true;
        enregistrer(cheminAuto());
    });
    connect(&progress, &RunProgress::runResumed, this, [this] { faultOpen_ = false; });
    connect(&progress, &RunProgress::runEnded, this, [this] { faultOpen_ = false; });
}

void MessageJournal::note(const QString& text) {
    add(JournalKind::Note, text);
}

void MessageJournal::parasites(quint64 ignores, quint64 perdus) {
    note(QString::fromStdString(ligne_parasitee(ignores, perdus)));
}

void MessageJournal::add(JournalKind kind, const QString& text) {
    // At 100000 entries the oldest 10000 go at once, so the costly shift of the vector comes once
    // in 10000 additions, not at each one.
    if (entries_.size() >= kMostEntries)
        entries_.erase(entries_.begin(), entries_.begin() + kMostEntries / 10);
    JournalEntry e{QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss.zzz").toStdString(),
                   kind, text.toStdString()};
    entries_.push_back(e);
    emit added(QString::fromStdString(journal_line(e)), kind == JournalKind::Defaut);
    // The file of a fault stop follows the messages that come after it.
    if (faultOpen_) enregistrer(cheminAuto());
}

QString MessageJournal::text() const {
    return QString::fromStdString(journal_text(entries_));
}

bool MessageJournal::enregistrer(const std::string& path) {
    if (write_file_atomically(path, journal_text(entries_))) return true;
    // During a fault stop, note() leads through add() back into this method. If that inner write
    // fails too, saving_ is set and it returns without another note, which ends the recursion.
    if (!saving_) { // the note itself must not try again
        saving_ = true;
        note(QString("Journal non enregistré : %1").arg(QString::fromStdString(path)));
        saving_ = false;
    }
    return false;
}

} // namespace grivo
