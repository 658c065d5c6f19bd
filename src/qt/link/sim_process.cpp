/*
 * Runs the simulator as a child process and follows it through its output and the files it writes.
 * start records the launch settings, from which the later calls take their paths, so it comes
 * first. Frames, times and holes are read afresh from disk on each call. Waits for readiness,
 * frames or holes share waitUntil, which tests its condition again on file, output and exit events
 * rather than at fixed intervals.
 */
#include "link/sim_process.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <QTimer>
#include <csignal>
#include <sys/prctl.h>

namespace grivo {

QStringList SimulatorProcess::fileLines(const QString& path) {
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    const QList<QByteArray> parts = f.readAll().split('\n');
    for (const QByteArray& line : parts)
        if (!line.isEmpty()) lines << QString::fromLatin1(line);
    // A last part that is not empty has no newline yet and may still be being written, so it is
    // left out: "a\nb" gives only "a", while "a\n" ends in an empty part and keeps "a".
    if (!parts.isEmpty() && !parts.last().isEmpty()) lines.removeLast();
    return lines;
}

// The modifier runs in the child between fork and exec, where only async-signal-safe calls are
// allowed. Linux ties the death signal to the thread that started the child, so that thread must
// live as long as the simulator is needed.
SimulatorProcess::SimulatorProcess() {
    // The simulator must not outlive this program, whichever way the program ends.
    process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

SimulatorProcess::~SimulatorProcess() {
    stop();
}

QString SimulatorProcess::findProgram(const QString& folder) {
    const QString beside = QDir(folder).filePath(QStringLiteral("grivo-sim"));
    if (QFileInfo(beside).isExecutable()) return beside;
    return QStandardPaths::findExecutable(QStringLiteral("grivo-sim"));
}

QString SimulatorProcess::portLink() const {
    return QDir(launch_.portsFolder).absoluteFilePath(QStringLiteral("COM%1").arg(launch_.port));
}

bool SimulatorProcess::start(const SimulatorLaunch& launch, int limitMs) {
    // One QProcess serves all launches and cannot start again while its process runs.
    stop();
    launch_ = launch;
    error_.clear();
    readyLine_.clear();
    stderr_.clear();
    const QString name = QFileInfo(launch.program).fileName();
    QStringList args{QStringLiteral("--dossier"), launch.portsFolder, QStringLiteral("--port"),
                     QString::number(launch.port)};
    if (!launch.journal.isEmpty()) args << QStringLiteral("--journal") << launch.journal;
    if (!launch.book.isEmpty()) args << QStringLiteral("--livre") << launch.book;
    args << launch.options;
    process_.setProcessChannelMode(launch.forwardErrors ? QProcess::ForwardedErrorChannel
                                                        : QProcess::SeparateChannels);
    process_.start(launch.program, args);
    // limitMs bounds this wait and the one for readiness separately, so a slow start can take
    // nearly twice that long.
    if (!process_.waitForStarted(limitMs)) {
        error_ = name + QStringLiteral(" ne démarre pas : ") + process_.errorString();
        return false;
    }
    // Reading consumes the output, so the pieces are gathered here across calls of the condition.
    // A link left behind by a killed simulator does not count as ready by itself, since a complete
    // output line is needed too.
    QByteArray out;
    const bool up = waitUntil(
        [&] {
            out += process_.readAllStandardOutput();
            return out.contains('\n') && QFileInfo::exists(portLink());
        },
        limitMs);
    // Without a newline indexOf gives -1 and left(-1) is empty, so readyLine_ stays empty.
    readyLine_ = QString::fromLatin1(out.left(out.indexOf('\n')));
    if (!up) {
        error_ = QStringLiteral("%1 n'a pas ouvert COM%2 : %3 %4")
                     .arg(name)
                     .arg(launch.port)
                     .arg(QString::fromLatin1(out).trimmed())
                     .arg(standardError().trimmed());
        stop();
    }
    return up;
}

void SimulatorProcess::stop(int limitMs) {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate(); // SIGTERM: the simulator removes its link and exits
    // If SIGTERM does not end it in time, SIGKILL follows with a second wait, so the call can last
    // twice limitMs.
    if (!process_.waitForFinished(limitMs)) {
        process_.kill();
        process_.waitForFinished(limitMs);
    }
}

// SIGKILL leaves the simulator no chance to remove its link, which can therefore stay in the ports
// folder.
void SimulatorProcess::kill(int limitMs) {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(limitMs);
}

bool SimulatorProcess::waitForExit(int limitMs) {
    if (process_.state() == QProcess::NotRunning) return true;
    return process_.waitForFinished(limitMs);
}

bool SimulatorProcess::running() const {
    return process_.state() != QProcess::NotRunning;
}

qint64 SimulatorProcess::processId() const {
    return process_.processId();
}

int SimulatorProcess::exitCode() const {
    return process_.exitCode();
}

QStringList SimulatorProcess::journalLines() const {
    return fileLines(launch_.journal);
}

QStringList SimulatorProcess::frames() const {
    QStringList out;
    for (const QString& line : journalLines()) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        // Keeps what follows the first space: "12.5 AG" gives "AG". A line without a space still
        // adds an empty entry, so the indexes match those of frameTimes.
        out << (space < 0 ? QString() : line.mid(space + 1));
    }
    return out;
}

QList<double> SimulatorProcess::frameTimes() const {
    QList<double> out;
    for (const QString& line : journalLines())
        out << line.section(QLatin1Char(' '), 0, 0).toDouble();
    return out;
}

bool SimulatorProcess::waitForFrames(int count, int limitMs) {
    return waitUntil([&] { return journalLines().size() >= count; }, limitMs);
}

QStringList SimulatorProcess::holes() const {
    return fileLines(launch_.book);
}

bool SimulatorProcess::waitForHoles(int count, int limitMs) {
    return waitUntil([&] { return holes().size() >= count; }, limitMs);
}

QString SimulatorProcess::standardError() {
    // Reading empties the process buffer, so the text is accumulated and each call returns all of
    // it since start.
    stderr_ += process_.readAllStandardError();
    return QString::fromLocal8Bit(stderr_);
}

// The condition runs several times per wait, so it must tolerate repeated calls.
bool SimulatorProcess::waitUntil(const std::function<bool()>& done, int limitMs) {
    if (done()) return true;
    // The ports folder (the link) and the folders of the files it writes.
    const QStringList files = QStringList{launch_.journal, launch_.book} + launch_.watched;
    QStringList folders;
    if (!launch_.portsFolder.isEmpty())
        folders << QFileInfo(launch_.portsFolder).absoluteFilePath();
    // A file that does not exist yet cannot be watched; its creation shows up as a change of its
    // folder.
    for (const QString& f : files)
        if (!f.isEmpty()) folders << QFileInfo(f).absolutePath();
    folders.removeDuplicates();
    QFileSystemWatcher watcher;
    if (!folders.isEmpty()) watcher.addPaths(folders);
    QEventLoop loop;
    auto check = [&] {
        // Files created after the watch started are watched too.
        for (const QString& f : files)
            if (!f.isEmpty() && QFileInfo::exists(f) && !watcher.files().contains(f))
                watcher.addPath(f);
        if (done()) loop.quit();
    };
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, check);
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, check);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, &loop, check);
    // An exit ends the wait early, and the final test still counts what was written just before
    // it.
    QObject::connect(&process_, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(limitMs);
    // Catches a change that came between the first test and the watch. A quit before exec has no
    // effect, so the condition is tested once more before the loop is entered.
    check();
    if (!done()) loop.exec();
    return done();
}

} // namespace grivo
