#pragma once
// A window in a temporary program folder with scripted dialogs, and small MIDI files written
// into that folder. The window runs on virtual time: the wait of an open costs no wall time.

#include "app/clock.h"
#include "app/dialogs.h"
#include "score/score_import.h"
#include "score/smf_builder.h"
#include "window/exit_sequence.h"
#include "window_parts.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QLocale>
#include <QTemporaryDir>
#include <initializer_list>
#include <string>

namespace grivo::test {

// One track at 1 ms a tick (division 500, start tempo): every note of `notes` sounds from
// `start_ms` for `length_ms`. Without `complete` the track lacks its end-of-track event.
inline std::string chord(std::initializer_list<int> notes, std::uint32_t start_ms = 1000,
                         std::uint32_t length_ms = 500, bool complete = true) {
    score::SmfBuilder b(0, 500);
    std::uint32_t wait = start_ms;
    for (int n : notes) {
        b.noteOn(wait, 1, n, 100);
        wait = 0;
    }
    wait = length_ms;
    for (int n : notes) {
        b.noteOff(wait, 1, n);
        wait = 0;
    }
    if (complete) b.endOfTrack();
    return b.bytes();
}

inline Platform on_clock(std::shared_ptr<Clock> clock, std::optional<QString> preferences = {}) {
    Platform p;
    p.clock = std::move(clock);
    p.preferences = std::move(preferences);
    return p;
}

struct ImportSession {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    // The window's preferences in its folder: each session starts with none.
    Form1 f{dir.path().toStdString(), on_clock(clock, dir.filePath("grivo.conf"))};

    ImportSession() {
        QLocale::setDefault(QLocale::c());
        f.setDialogs(&dialogs);
        f.exitSequence->terminator = [] {};
    }
    ~ImportSession() { QLocale::setDefault(QLocale::c()); }

    const ScoreValues& valeurs() const { return f.scoreImport->valeurs; }

    // Writes `bytes` as the file `name` of the program folder; its full path.
    QString write(const QString& name, const std::string& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes.data(), qint64(bytes.size()));
        return path;
    }
};

inline QStringList items(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

inline void fill(QListWidget* list, const QStringList& texts) {
    list->clear();
    list->addItems(texts);
}

} // namespace grivo::test
