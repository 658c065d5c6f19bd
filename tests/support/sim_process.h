#pragma once
// The simulated controller grivo-sim as a child process of a test (grivo::SimulatorProcess
// with the tests' folder and files).
//
// start() runs the simulator in a temporary folder (or a folder given by the caller) with a
// journal, a book file and a log of its replies there, and waits (generous limit) for its COM<n>
// link. It also points GRIVO_PORTS at that folder, for the windows and links of a test that take
// their ports folder from the environment. The journal's frames and the book's holes are read back
// for checks. The destructor stops the simulator with SIGTERM.

#include "link/sim_process.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

namespace grivo::test {

// Generous limit of every wait on the simulator, in milliseconds.
inline constexpr int sim_wait_limit_ms = SimulatorProcess::kWaitLimitMs;

class SimProcess {
public:
    // `folder` empty: a temporary folder of its own, removed at the end.
    explicit SimProcess(QString folder = {});
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts grivo-sim --dossier <folder> --port <port> --journal <journal> --livre <book>
    // followed by `options` (e.g. {"--vitesse", "0", "--perte", "1:12"}), sets GRIVO_PORTS to the
    // folder, and waits for the port link. False, with error(), when it did not come up.
    bool start(const QStringList& options, int port = 1);

    void stop() { process_.stop(); }
    void kill() { process_.kill(); } // SIGKILL: the link is left behind, the line dies
    bool waitForExit(int limitMs = sim_wait_limit_ms) { return process_.waitForExit(limitMs); }
    bool running() const { return process_.running(); }
    int exitCode() const { return process_.exitCode(); }

    QString error() const { return process_.error(); }
    QString folder() const { return folder_; }
    QString path(const QString& fileName) const; // a file in the folder
    QString portLink() const { return path(QStringLiteral("COM%1").arg(port_)); }
    QString journalPath() const { return path(QStringLiteral("journal.txt")); }
    QString bookPath() const { return path(QStringLiteral("livre.txt")); }
    QString repliesPath() const { return path(QStringLiteral("reponses.txt")); }
    QString readyLine() const { return process_.readyLine(); }

    QStringList frames() const { return process_.frames(); }
    QList<double> frameTimes() const { return process_.frameTimes(); }
    bool waitForFrames(int count, int limitMs = sim_wait_limit_ms) {
        return process_.waitForFrames(count, limitMs);
    }
    QStringList holes() const { return process_.holes(); }
    // What it sent to the host, one "<ms> <bytes>" line a send.
    QStringList replyLines() const { return SimulatorProcess::fileLines(repliesPath()); }
    // Processes events until `done()` or the limit, waking on changes of its files.
    bool waitUntil(const std::function<bool()>& done, int limitMs = sim_wait_limit_ms) {
        return process_.waitUntil(done, limitMs);
    }
    qint64 processId() const { return process_.processId(); }

private:
    std::unique_ptr<QTemporaryDir> ownFolder_;
    QString folder_;
    int port_ = 1;
    SimulatorProcess process_;
};

// A flag that becomes true after a generous limit, for waits that take an own flag
// (MachineLink::attente_reponse); an optional action runs at expiry (e.g. closing the link so
// that a value wait ends).
class Deadline {
public:
    explicit Deadline(int limitMs = sim_wait_limit_ms, std::function<void()> atExpiry = {});
    const bool* flag() const { return &expired_; }
    bool expired() const { return expired_; }

private:
    bool expired_ = false;
    QTimer timer_;
};

} // namespace grivo::test
