#pragma once
// The main window in a temporary program folder, beside a simulated controller whose ports
// folder is GRIVO_PORTS. The simulator starts first, so the window's device watcher takes its
// port as already there (no arrival), and the window goes before the simulator at the end.

#include "app/dialogs.h"
#include "app/indicator.h"
#include "app/wait.h"
#include "config/parameter_fields.h"
#include "config/set_file.h"
#include "link/connection_manager.h"
#include "link/machine_link.h"
#include "qt_printers.h"
#include "set_files.h"
#include "sim_process.h"
#include "window/exit_sequence.h"
#include "window_checks.h"
#include "window_parts.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace grivo::test {

// A frame no sender uses: once the journal holds it, every frame sent before it is there too.
inline const char* const kMarker = "ZZ";
inline const QString kMarkerFrame = QStringLiteral("ZZxxxxx");

// The options that make a controller answer at once: grivo-sim's time scale 0; the simulated
// board runs in real time and takes none.
template <class Controller> QStringList instant_options();
template <> inline QStringList instant_options<SimProcess>() {
    return {"--vitesse", "0"};
}

// `Controller` is SimProcess (grivo-sim) or AvrBoardProcess (the compiled firmware): the same
// scenarios run against both.
template <class Controller> class WindowWith {
public:
    // GRIVO_PORTS always names a folder of the test, so no real device is ever tried.
    WindowWith() { qputenv("GRIVO_PORTS", sim.folder().toUtf8()); }

    // The controller on `port` (answering at once where it can), then the window.
    bool start(int port, const QStringList& options = {}) {
        if (!sim.start(instant_options<Controller>() + options, port)) return false;
        makeWindow();
        return true;
    }
    // The controller again on `port`, its journal new and empty (the window stays).
    bool restartSim(int port, const QStringList& options = {}) {
        markers_ = 0;
        return sim.start(instant_options<Controller>() + options, port);
    }
    // The window alone: no port is offered.
    void makeWindow() {
        f = std::make_unique<Form1>(programFolder.path().toStdString());
        f->setDialogs(&dialogs);
        f->exitSequence->terminator = [] {};
    }

    // Every frame the controller received so far, in order, the markers left out. A marker is
    // sent and waited for first, so every frame sent before the call is there.
    QStringList journal() {
        f->SComm1->envoi_trame(kMarker);
        const int wanted = ++markers_;
        QStringList frames = sim.frames();
        // The journal file is watched by the simulator process helper: wait one line at a time.
        while (frames.count(kMarkerFrame) < wanted) {
            if (!sim.waitForFrames(static_cast<int>(frames.size()) + 1)) {
                ADD_FAILURE() << "the marker frame never reached the simulator";
                break;
            }
            frames = sim.frames();
        }
        frames.removeAll(kMarkerFrame);
        return frames;
    }

    // The tune written into the program folder and opened as the menu does (the dialog's
    // answer given); true once "Perforer" is offered.
    bool openTune(const std::string& tune) {
        const QString midi = QDir(programFolder.path()).filePath("morceau.mid");
        if (!write_file(midi, QByteArray(tune.data(), static_cast<qsizetype>(tune.size()))))
            return false;
        dialogs.openAnswers.push_back({midi});
        f->menus->Ouvre_midi->trigger();
        return f->Frame3->Command11->isEnabled();
    }

    // Processes events until `done()` or a generous limit; true when done.
    static bool waitFor(const std::function<bool()>& done) {
        Deadline limit;
        attendre_que([&] { return done() || limit.expired(); });
        return done();
    }

    bool connected() const { return window_connected(*f); }
    bool disconnected() const { return window_disconnected(*f); }

    QTemporaryDir programFolder;
    Controller sim;
    ScriptedDialogs dialogs;
    std::unique_ptr<Form1> f;

private:
    int markers_ = 0;
};

using WindowWithSim = WindowWith<SimProcess>;

} // namespace grivo::test
