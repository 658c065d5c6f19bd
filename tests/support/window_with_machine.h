#pragma once
// The main window in a temporary program folder, its link on the simulated machine served in
// this process (an InProcessLine offering COM7), with scripted dialogs: runs, faults, pauses,
// restores and manual commands without a process or a pseudo-terminal. The machine answers at
// once unless its settings say otherwise; faults are scripted in them.
//
// A run is one long click: it returns when the run is over. What happens during it is seen
// and acted upon through RunWatch (the window's RunProgress), from inside the run's waits.
//
// The window and the machine run on virtual time (app/clock.h): a wait of 2 s costs no wall
// time, and events keep the order the real clock gives. A test that waits for something the
// window does on its own (a timer) waits with waitFor, which moves that time on.

#include "app/clock.h"
#include "app/dialogs.h"
#include "in_process_machine.h"
#include "qt_printers.h"
#include "score/punch_list.h"
#include "set_files.h"
#include "window_checks.h"
#include "window_parts.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace grivo::test {

// The design defaults with AdressePort on the machine's port and bridges asked for (PontY 2).
SetValues run_set(int port);

class WindowWithMachine {
public:
    static constexpr int kPort = 7;

    // The window in its own program folder, or in `programFolder` when given (a second window
    // on the same folder, as after a restart).
    // A second window of a test shares the clock of the first (`clock`), as two programs share
    // the time of day. The machine is offered as port `port` (COM7 unless told).
    explicit WindowWithMachine(sim::MachineSettings settings = instant_machine(),
                               const QString& programFolder = {},
                               std::shared_ptr<VirtualClock> clock = {}, int port = kPort);
    ~WindowWithMachine();

    QString folder() const { return folder_; }
    QString path(const QString& name) const; // a file of the program folder

    // Writes the set as `name` in the program folder and loads it as --parametres does, which
    // connects the machine; true when connected.
    bool loadSet(const SetValues& set, const QString& name = QStringLiteral("Orgue.set"));
    // Writes the MIDI bytes as files of the program folder and opens them through the menu's
    // dialog; true when "Perforer" is enabled then.
    bool openMidi(const std::vector<std::string>& files);
    bool openMidi(const std::string& bytes) { return openMidi(std::vector{bytes}); }
    QString midiPath(int i) const; // the file written for openMidi's entry i

    // The link open on the machine with both lamps green; closed with both red.
    bool connected() const { return window_connected(*f); }
    bool disconnected() const { return window_disconnected(*f); }

    // Clicks "Perforer"; returns when the run has returned.
    void perforer();
    // Quits as the menu does (the terminator does nothing), from inside the run's waits.
    void quitLater();
    void clickLater(QPushButton* button);

    // What the machine received ("LF" for a lone LF) and punched ("X Y").
    QStringList frames() const;
    QStringList holes() const;
    const sim::Machine& machine() const { return line->machine(); }
    // The frames after the last parameter upload (the run's own).
    QStringList framesSince(int count) const { return frames().mid(count); }

    // `act` once `ms` of the window's time have passed, from inside whatever waits then.
    void after(int ms, std::function<void()> act);
    // Until `done`, moving the window's time on; false when `limit_ms` of it passed first.
    bool waitFor(const std::function<bool()>& done, double limit_ms = 60000);

    std::shared_ptr<VirtualClock> clock; // outlives the window
    ScriptedDialogs dialogs;
    InProcessLine* line = nullptr; // owned by the window's link
    std::unique_ptr<Form1> f;

private:
    std::unique_ptr<QTemporaryDir> ownFolder_;
    QString folder_;
    QStringList midiFiles_;
};

// Everything RunProgress and the message lines tell during a run, with hooks that act inside
// the run's waits.
class RunWatch {
public:
    explicit RunWatch(Form1& f);
    // "Continuer" clicked at each pause, once the run waits in its pause loop.
    void continueAtEachPause();

    QStringList service; // every service message, in order
    QStringList faults;  // every fault-line message
    int started = 0;
    int paused = 0;
    int resumed = 0;
    QStringList ended; // "1 message" completed, "0 message" refused or given up
    // Called at each pause (fault: a fault stop), after the context was saved.
    std::function<void(bool fault, const QString& message)> onPause;
    // Called once the run waits in its pause loop (it has closed the command group there).
    std::function<void()> inPauseLoop;

private:
    Form1& f_;
    bool pausePending_ = false;
    QObject context_; // the connections end with the watch
};

// The event loop run as `grivo`'s main runs it, until the window's exit sequence leaves it (its
// last step calls QCoreApplication::exit, as with --quitter or the demo left to itself): the
// status it left with, or nothing when it did not leave within a generous limit of real time
// (the loop is then left all the same).
std::optional<int> run_until_exit(int limitMs = 120000);

// The bytes of a file (empty when it cannot be read).
QByteArray file_bytes(const QString& path);

// The holes of a plan converted with run_set, in the order they are punched: every hole of the
// plan once (the design defaults' DebutY 2 and NbpasY 10).
QStringList whole_book(const score::PunchList& plan);

// The machine comes back: the device is plugged in again, the window connects.
void plug_back_in(WindowWithMachine& w);

} // namespace grivo::test
