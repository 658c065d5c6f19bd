#pragma once
// The message journal of the session: every service and fault message written on the message
// lines, with its time (the fault line's texts told apart: faults, and the texts that are none
// such as the normal end), and the program's own notes (which the lines do not show). At a fault
// stop it is saved beside the context file, and kept up to date there until the run goes on or
// ends, so that a message cut off in the one-line field or overwritten can still be read.

#include "app/journal.h"

#include <QObject>
#include <QString>
#include <string>
#include <vector>

namespace grivo {

class MessageLines;
class RunProgress;

class MessageJournal : public QObject {
    Q_OBJECT
public:
    // Records what `messages` shows from now on; at a fault stop told by `progress`, writes
    // chemin_appli + "Perfo_en_cours.journal.txt".
    MessageJournal(MessageLines& messages, RunProgress& progress, std::string chemin_appli,
                   QObject* parent = nullptr);

    // A note of the program itself (the sleep inhibitor's, a failed save of the journal).
    void note(const QString& text);
    // The noise the serial line told (MachineLink::parasites), as a note.
    void parasites(quint64 ignores, quint64 perdus);

    const std::vector<JournalEntry>& entries() const { return entries_; }
    QString text() const;
    // The journal file of a fault stop.
    std::string cheminAuto() const { return chemin_appli_ + kJournalAuto; }
    // Writes the whole journal to `path` (a temporary file renamed over it). False when it
    // cannot be written; the previous file is then untouched.
    bool enregistrer(const std::string& path);

    // Most entries kept; the oldest go first.
    static constexpr std::size_t kMostEntries = 100000;

signals:
    void added(const QString& line, bool fault);

private:
    void add(JournalKind kind, const QString& text);

    std::string chemin_appli_;
    std::vector<JournalEntry> entries_;
    bool faultOpen_ = false; // between a fault stop and the run going on or ending
    bool saving_ = false;
    bool ligneDefautVide_ = true; // the fault line as it stands
};

} // namespace grivo
