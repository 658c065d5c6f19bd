/*
 * Turns a test's requests into a grivo-avr command line and reads the results back from text files
 * in one folder. The constructor settles that folder, start() derives the file paths from it and
 * launches the child, and the wait and read calls then go through the shared process object or
 * straight to the files. Paths can be asked for before start(), but the port link follows the last
 * port started.
 */
#include "avr_board_process.h"

#include <QDir>
#include <QFile>

namespace grivo::test {

AvrBoardProcess::AvrBoardProcess(QString folder) : folder_(std::move(folder)) {
    if (folder_.isEmpty()) {
        ownFolder_ = std::make_unique<QTemporaryDir>();
        folder_ = ownFolder_->path();
    }
}

AvrBoardProcess::~AvrBoardProcess() {
    // Runs before the members are destroyed, so the child has been told to stop before an owned
    // temporary folder is deleted.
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
    // Changes the environment of the whole test process and stays set after stop(); starting a
    // second board in another folder redirects later port lookups there.
    qputenv("GRIVO_PORTS", folder_.toUtf8());
    SimulatorLaunch launch;
    launch.program = QStringLiteral(GRIVO_AVR_PATH);
    launch.portsFolder = folder_;
    launch.port = port;
    launch.journal = journalPath();
    launch.book = bookPath();
    launch.watched = {pulsesPath(), repliesPath()};
    launch.options = QStringList{QStringLiteral("--impulsions"), pulsesPath(),
                                 QStringLiteral("--reponses"),   repliesPath(),
                                 QStringLiteral("--mouvements"), motionsPath()};
    if (!firmware_.isEmpty()) launch.options << QStringLiteral("--firmware") << firmware_;
    launch.options << options;
    return process_.start(launch, board_wait_limit_ms);
}

void AvrBoardProcess::stop() {
    process_.stop(board_wait_limit_ms);
}

bool AvrBoardProcess::waitForExit(int limitMs) {
    return process_.waitForExit(limitMs);
}

bool AvrBoardProcess::running() const {
    return process_.running();
}

int AvrBoardProcess::exitCode() const {
    return process_.exitCode();
}

QString AvrBoardProcess::standardError() {
    return process_.standardError();
}

QStringList AvrBoardProcess::frames() const {
    return process_.frames();
}

bool AvrBoardProcess::waitForFrames(int count, int limitMs) {
    return process_.waitForFrames(count, limitMs);
}

QStringList AvrBoardProcess::holes() const {
    return process_.holes();
}

bool AvrBoardProcess::waitForHoles(int count, int limitMs) {
    return process_.waitForHoles(count, limitMs);
}

QStringList AvrBoardProcess::pulseTrains() const {
    return SimulatorProcess::fileLines(pulsesPath());
}

QByteArray AvrBoardProcess::motionLog() const {
    QFile f(motionsPath());
    // A log not yet created and an empty one both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool AvrBoardProcess::waitForPulseTrains(int count, int limitMs) {
    // Rereads the file at each check and counts its total: with 3 trains present, waiting for 2
    // more needs a count of 5.
    return process_.waitUntil([&] { return pulseTrains().size() >= count; }, limitMs);
}

} // namespace grivo::test
