#pragma once
// The simulated board grivo-avr (the compiled firmware on a simulated ATmega328P) as a child
// process of a test, with the same interface as SimProcess so that a scenario written for
// grivo-sim runs against the firmware too.
//
// start() runs the board in a temporary folder (or a folder given by the caller) with a
// journal, a book and a pulse-train file there, points GRIVO_PORTS at that folder, and waits
// (generous limit) for its COM<n> link. The board runs in real time: moves take the time their
// parameters give. The destructor stops the board with SIGTERM.

#include "link/sim_process.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace grivo::test {

// Generous limit of every wait on the board, in milliseconds.
inline constexpr int board_wait_limit_ms = 20000;

class AvrBoardProcess {
public:
    // `folder` empty: a temporary folder of its own, removed at the end.
    explicit AvrBoardProcess(QString folder = {});
    ~AvrBoardProcess();
    AvrBoardProcess(const AvrBoardProcess&) = delete;
    AvrBoardProcess& operator=(const AvrBoardProcess&) = delete;

    // The program flashed at start (the built Grivo.cpp.hex by default); empty for a board that
    // holds only what --amorce or --flash give it.
    void setFirmware(const QString& path) { firmware_ = path; }
    static QString builtFirmware();

    // Starts grivo-avr --dossier <folder> --port <port> --journal --livre --impulsions
    // [--firmware] followed by `options` (e.g. {"--perte", "1:12"}), sets GRIVO_PORTS to the
    // folder, and waits for the port link. False, with error(), when it did not come up.
    bool start(const QStringList& options, int port = 1);

    // SIGTERM, then waits for the exit (SIGKILL past the limit). Nothing when not running.
    void stop();
    bool waitForExit(int limitMs = board_wait_limit_ms);
    bool running() const;
    int exitCode() const;
    qint64 processId() const { return process_.processId(); }
    QString standardError(); // what the board wrote on standard error so far

    QString error() const { return process_.error(); }
    QString folder() const { return folder_; }
    QString path(const QString& fileName) const;
    QString portLink() const; // <folder>/COM<port>
    QString journalPath() const { return path(QStringLiteral("journal.txt")); }
    QString bookPath() const { return path(QStringLiteral("livre.txt")); }
    QString pulsesPath() const { return path(QStringLiteral("impulsions.txt")); }
    QString repliesPath() const { return path(QStringLiteral("reponses.txt")); }
    QString motionsPath() const { return path(QStringLiteral("mouvements.txt")); }
    QString readyLine() const { return process_.readyLine(); } // "grivo-avr: COM<n> -> ..."

    // The frames of the journal in arrival order, without their times ("LF" for a lone LF).
    QStringList frames() const;
    QList<double> frameTimes() const { return process_.frameTimes(); }
    // What the chip sent, one "<ms> <byte>" line a byte.
    QStringList replyLines() const { return SimulatorProcess::fileLines(repliesPath()); }
    // Processes events until `done()` or the limit, waking on changes of its files.
    bool waitUntil(const std::function<bool()>& done, int limitMs = board_wait_limit_ms) {
        return process_.waitUntil(done, limitMs);
    }
    bool waitForFrames(int count, int limitMs = board_wait_limit_ms);
    // The holes of the book, one "X Y" text each.
    QStringList holes() const;
    bool waitForHoles(int count, int limitMs = board_wait_limit_ms);
    // The finished step pulse trains: "<axis> <signed steps> <period µs> <high µs> <mode>".
    QStringList pulseTrains() const;
    bool waitForPulseTrains(int count, int limitMs = board_wait_limit_ms);
    // The log of the motions, "<X|Y|Z> <start µs> <end µs>" as they end (motion_log.h).
    QByteArray motionLog() const;

private:
    std::unique_ptr<QTemporaryDir> ownFolder_;
    QString folder_;
    QString firmware_ = builtFirmware();
    int port_ = 1;
    SimulatorProcess process_;
};

} // namespace grivo::test
