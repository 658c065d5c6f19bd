#include "avr_board_process.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace grivo::test {

namespace {

// The complete lines of a file that is being written: a last line without its LF is left out.
QStringList complete_lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    const QList<QByteArray> parts = f.readAll().split('\n');
    for (const QByteArray& line : parts)
        if (!line.isEmpty()) lines << QString::fromUtf8(line);
    if (!parts.isEmpty() && !parts.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

AvrBoardProcess::AvrBoardProcess(QString folder) : folder_(std::move(folder)) {
    if (folder_.isEmpty()) {
        ownFolder_ = std::make_unique<QTemporaryDir>();
        folder_ = ownFolder_->path();
    }
    process_.setProcessChannelMode(QProcess::SeparateChannels);
}

AvrBoardProcess::~AvrBoardProcess() {
    stop();
}

QString AvrBoardProcess::builtFirmware() {
    return QStringLiteral(GRIVO_FIRMWARE_HEX);
}

QString AvrBoardProcess::path(const QString& fileName) const {
    return QDir(folder_).absoluteFilePath(fileName);
}

QString AvrBoardProcess::portLink() const {
    return path(QStringLiteral("COM%1").arg(port_));
}

bool AvrBoardProcess::start(const QStringList& options, int port) {
    port_ = port;
    error_.clear();
    readyLine_.clear();
    qputenv("GRIVO_PORTS", folder_.toUtf8());
    QStringList args{QStringLiteral("--dossier"),    folder_,
                     QStringLiteral("--port"),       QString::number(port),
                     QStringLiteral("--journal"),    journalPath(),
                     QStringLiteral("--livre"),      bookPath(),
                     QStringLiteral("--impulsions"), pulsesPath()};
    if (!firmware_.isEmpty()) args << QStringLiteral("--firmware") << firmware_;
    args << options;
    process_.start(QStringLiteral(GRIVO_AVR_PATH), args);
    if (!process_.waitForStarted(board_wait_limit_ms)) {
        error_ = QStringLiteral("grivo-avr ne démarre pas : ") + process_.errorString();
        return false;
    }
    QByteArray out;
    const bool up = waitUntil(
        [&] {
            out += process_.readAllStandardOutput();
            return out.contains('\n') && QFileInfo::exists(portLink());
        },
        board_wait_limit_ms);
    readyLine_ = QString::fromLatin1(out.left(out.indexOf('\n')));
    if (!up) {
        error_ = QStringLiteral("grivo-avr n'a pas ouvert COM%1 : %2 %3")
                     .arg(port)
                     .arg(QString::fromLatin1(out))
                     .arg(standardError());
        stop();
    }
    return up;
}

void AvrBoardProcess::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate(); // SIGTERM: the board saves its images, removes its link and exits
    if (!process_.waitForFinished(board_wait_limit_ms)) {
        process_.kill();
        process_.waitForFinished(board_wait_limit_ms);
    }
}

bool AvrBoardProcess::waitForExit(int limitMs) {
    if (process_.state() == QProcess::NotRunning) return true;
    return process_.waitForFinished(limitMs);
}

bool AvrBoardProcess::running() const {
    return process_.state() != QProcess::NotRunning;
}

int AvrBoardProcess::exitCode() const {
    return process_.exitCode();
}

QString AvrBoardProcess::standardError() {
    stderr_ += process_.readAllStandardError();
    return QString::fromUtf8(stderr_);
}

QStringList AvrBoardProcess::frames() const {
    QStringList out;
    for (const QString& line : complete_lines(journalPath())) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        out << (space < 0 ? QString() : line.mid(space + 1));
    }
    return out;
}

bool AvrBoardProcess::waitForFrames(int count, int limitMs) {
    return waitUntil([&] { return frames().size() >= count; }, limitMs);
}

QStringList AvrBoardProcess::holes() const {
    return complete_lines(bookPath());
}

bool AvrBoardProcess::waitForHoles(int count, int limitMs) {
    return waitUntil([&] { return holes().size() >= count; }, limitMs);
}

QStringList AvrBoardProcess::pulseTrains() const {
    return complete_lines(pulsesPath());
}

bool AvrBoardProcess::waitForPulseTrains(int count, int limitMs) {
    return waitUntil([&] { return pulseTrains().size() >= count; }, limitMs);
}

bool AvrBoardProcess::waitUntil(const std::function<bool()>& done, int limitMs) {
    if (done()) return true;
    QFileSystemWatcher watcher;
    watcher.addPath(folder_);
    QEventLoop loop;
    auto check = [&] {
        // Files created after the watch started are watched too.
        for (const QString& f : {journalPath(), bookPath(), pulsesPath()})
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

} // namespace grivo::test
