#pragma once
// The simulated controller grivo-sim as a child process of a test.
//
// start() runs the simulator in a temporary folder (or a folder given by the caller) with a
// journal and a book file there, points GRIVO_PORTS at that folder, and waits (generous limit)
// for its COM<n> link. The journal's frames and the book's holes are read back for checks.
// The destructor stops the simulator with SIGTERM.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

namespace grivo::test {

// Generous limit of every wait on the simulator, in milliseconds.
inline constexpr int sim_wait_limit_ms = 20000;

class SimProcess {
public:
    // `folder` empty: a temporary folder of its own, removed at the end.
    explicit SimProcess(QString folder = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts grivo-sim --dossier <folder> --port <port> --journal <journal> --livre <book>
    // followed by `options` (e.g. {"--vitesse", "0", "--perte", "1:12"}), sets GRIVO_PORTS to the
    // folder, and waits for the port link. False, with error(), when it did not come up.
    bool start(const QStringList& options, int port = 1);

    // SIGTERM, then waits for the exit (SIGKILL past the limit). Nothing when not running.
    void stop();
    // Waits for the simulator to end by itself (e.g. after --coupure); true when it ended.
    bool waitForExit(int limitMs = sim_wait_limit_ms);
    bool running() const;
    int exitCode() const;

    QString error() const { return error_; }
    QString folder() const { return folder_; }
    QString path(const QString& fileName) const; // a file in the folder
    QString portLink() const;                    // <folder>/COM<port>
    QString journalPath() const { return path(QStringLiteral("journal.txt")); }
    QString bookPath() const { return path(QStringLiteral("livre.txt")); }
    QString readyLine() const { return readyLine_; } // "grivo-sim: COM<n> -> /dev/pts/X"

    // The frames of the journal in arrival order, without their times ("LF" for a lone LF).
    QStringList frames() const;
    // The times of the journal lines, in milliseconds since the simulator started.
    QList<double> frameTimes() const;
    // Waits until the journal holds at least `count` frames; true when it does.
    bool waitForFrames(int count, int limitMs = sim_wait_limit_ms);
    // The holes of the book, one "X Y" text each.
    QStringList holes() const;

private:
    QStringList journalLines() const;
    // Processes events until `done()` or the limit; wakes on file changes and process output.
    bool waitUntil(const std::function<bool()>& done, int limitMs);

    std::unique_ptr<QTemporaryDir> ownFolder_;
    QString folder_;
    int port_ = 1;
    QProcess process_;
    QString error_;
    QString readyLine_;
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
