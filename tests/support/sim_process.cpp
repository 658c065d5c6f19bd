#include "sim_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace grivo::test {

namespace {
QStringList read_lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    const QList<QByteArray> parts = f.readAll().split('\n');
    for (const QByteArray& line : parts)
        if (!line.isEmpty()) lines << QString::fromLatin1(line);
    // A last line without its LF is still being written.
    if (!parts.isEmpty() && !parts.last().isEmpty()) lines.removeLast();
    return lines;
}
} // namespace

SimProcess::SimProcess(QString folder) : folder_(std::move(folder)) {
    if (folder_.isEmpty()) {
        ownFolder_ = std::make_unique<QTemporaryDir>();
        folder_ = ownFolder_->path();
    }
    process_.setProcessChannelMode(QProcess::SeparateChannels);
}

SimProcess::~SimProcess() {
    stop();
}

QString SimProcess::path(const QString& fileName) const {
    return QDir(folder_).absoluteFilePath(fileName);
}

QString SimProcess::portLink() const {
    return path(QStringLiteral("COM%1").arg(port_));
}

bool SimProcess::start(const QStringList& options, int port) {
    port_ = port;
    error_.clear();
    readyLine_.clear();
    qputenv("GRIVO_PORTS", folder_.toUtf8());
    QStringList args{QStringLiteral("--dossier"), folder_,
                     QStringLiteral("--port"),    QString::number(port),
                     QStringLiteral("--journal"), journalPath(),
                     QStringLiteral("--livre"),   bookPath()};
    args << options;
    process_.start(QStringLiteral(GRIVO_SIM_PATH), args);
    if (!process_.waitForStarted(sim_wait_limit_ms)) {
        error_ = QStringLiteral("grivo-sim ne démarre pas : ") + process_.errorString();
        return false;
    }
    QByteArray out;
    const bool up = waitUntil(
        [&] {
            out += process_.readAllStandardOutput();
            return out.contains('\n') && QFileInfo::exists(portLink());
        },
        sim_wait_limit_ms);
    readyLine_ = QString::fromLatin1(out.left(out.indexOf('\n')));
    if (!up) {
        error_ = QStringLiteral("grivo-sim n'a pas ouvert COM%1 : %2 %3")
                     .arg(port)
                     .arg(QString::fromLatin1(out))
                     .arg(QString::fromLatin1(process_.readAllStandardError()));
        stop();
    }
    return up;
}

void SimProcess::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate(); // SIGTERM: the simulator removes its link and exits
    if (!process_.waitForFinished(sim_wait_limit_ms)) {
        process_.kill();
        process_.waitForFinished(sim_wait_limit_ms);
    }
}

bool SimProcess::waitForExit(int limitMs) {
    if (process_.state() == QProcess::NotRunning) return true;
    return process_.waitForFinished(limitMs);
}

bool SimProcess::running() const {
    return process_.state() != QProcess::NotRunning;
}

int SimProcess::exitCode() const {
    return process_.exitCode();
}

QStringList SimProcess::journalLines() const {
    return read_lines(journalPath());
}

QStringList SimProcess::frames() const {
    QStringList out;
    for (const QString& line : journalLines()) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        out << (space < 0 ? QString() : line.mid(space + 1));
    }
    return out;
}

QList<double> SimProcess::frameTimes() const {
    QList<double> out;
    for (const QString& line : journalLines())
        out << line.section(QLatin1Char(' '), 0, 0).toDouble();
    return out;
}

bool SimProcess::waitForFrames(int count, int limitMs) {
    return waitUntil([&] { return journalLines().size() >= count; }, limitMs);
}

QStringList SimProcess::holes() const {
    return read_lines(bookPath());
}

bool SimProcess::waitUntil(const std::function<bool()>& done, int limitMs) {
    if (done()) return true;
    QFileSystemWatcher watcher;
    watcher.addPath(folder_);
    QEventLoop loop;
    auto check = [&] {
        // Files created after the watch started are watched too.
        for (const QString& f : {journalPath(), bookPath()})
            if (QFileInfo::exists(f) && !watcher.files().contains(f)) watcher.addPath(f);
        if (done()) loop.quit();
    };
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, check);
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, check);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, &loop, check);
    QObject::connect(&process_, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(limitMs);
    check();
    if (!done()) loop.exec();
    return done();
}

Deadline::Deadline(int limitMs, std::function<void()> atExpiry) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this, atExpiry] {
        expired_ = true;
        if (atExpiry) atExpiry();
    });
    timer_.start(limitMs);
}

} // namespace grivo::test
