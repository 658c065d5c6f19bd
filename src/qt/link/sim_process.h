#pragma once
// A simulated controller as a child process: grivo-sim (for grivo --demo, the benchmarks and the
// tests), or grivo-avr, the compiled firmware on a simulated board (for the tests); both take
// the same options for their port, journal and book.
//
// start() runs the simulator on COM<port> of a ports folder and waits (bounded) until it is
// ready: its ready line printed and its link COM<port> there. The simulator gets SIGTERM if
// this program dies first. stop() ends it with SIGTERM (SIGKILL past the limit); the destructor
// stops it too. Its journal and book files are read back for checks and figures.

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace grivo {

struct SimulatorLaunch {
    QString program;     // the grivo-sim executable
    QString portsFolder; // where the link COM<port> is made
    int port = 1;
    QString journal;            // frame log (empty: none)
    QString book;               // virtual book (empty: none)
    QStringList watched;        // further files it writes that waits wake on (e.g. a pulse log)
    QStringList options;        // further options, e.g. {"--vitesse", "0", "--perte", "1:12"}
    bool forwardErrors = false; // its standard error goes to this program's, else into error()
};

class SimulatorProcess {
public:
    // Generous limit of every wait on the simulator, in milliseconds.
    static constexpr int kWaitLimitMs = 20000;

    SimulatorProcess();
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // grivo-sim beside the executables of `folder` if there, else the one on PATH; empty when
    // neither exists.
    static QString findProgram(const QString& folder);

    // Starts the simulator and waits for its port. False, with error(), when it did not come up
    // within `limitMs` (it is then stopped).
    bool start(const SimulatorLaunch& launch, int limitMs = kWaitLimitMs);
    // SIGTERM, then waits for the exit (SIGKILL past the limit). Nothing when not running.
    void stop(int limitMs = kWaitLimitMs);
    // SIGKILL: the simulator ends at once, its pseudo-terminal closed and its COM<n> link left
    // behind, as when a controller dies; waits for the exit.
    void kill(int limitMs = kWaitLimitMs);
    // Waits for the simulator to end by itself (e.g. after --coupure); true when it ended.
    bool waitForExit(int limitMs = kWaitLimitMs);
    bool running() const;
    int exitCode() const;
    qint64 processId() const; // 0 when not running

    const SimulatorLaunch& launch() const { return launch_; }
    QString error() const { return error_; }
    QString readyLine() const { return readyLine_; } // "grivo-sim: COM<n> -> /dev/pts/X"
    QString portLink() const;                        // <ports folder>/COM<port>

    // The frames of the journal in arrival order, without their times ("LF" for a lone LF).
    QStringList frames() const;
    // The times of the journal lines, in milliseconds since the simulator started.
    QList<double> frameTimes() const;
    // Waits until the journal holds at least `count` frames; true when it does.
    bool waitForFrames(int count, int limitMs = kWaitLimitMs);
    // The holes of the book, one "X Y" text each.
    QStringList holes() const;
    bool waitForHoles(int count, int limitMs = kWaitLimitMs);
    // What it wrote on standard error so far (when not forwarded).
    QString standardError();

    // Processes events until `done()` or the limit; wakes on changes of its files and folder and
    // on its output. True when done.
    bool waitUntil(const std::function<bool()>& done, int limitMs);
    // The complete lines of a text file it writes; a last line without its LF is left out.
    static QStringList fileLines(const QString& path);

private:
    QStringList journalLines() const;

    SimulatorLaunch launch_;
    QProcess process_;
    QString error_;
    QString readyLine_;
    QByteArray stderr_;
};

} // namespace grivo
