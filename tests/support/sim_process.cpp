/*
 * Launches the simulator with its files gathered in one folder, and bounds waits with a one-shot
 * timer. The folder is settled at construction, before start derives the journal, book and reply
 * paths from it.
 */
#include "sim_process.h"

#include <QDir>

namespace grivo::test {

SimProcess::SimProcess(QString folder) : folder_(std::move(folder)) {
    if (folder_.isEmpty()) {
        ownFolder_ = std::make_unique<QTemporaryDir>();
        folder_ = ownFolder_->path();
    }
}

QString SimProcess::path(const QString& fileName) const {
    return QDir(folder_).absoluteFilePath(fileName);
}

bool SimProcess::start(const QStringList& options, int port) {
    port_ = port;
    // Changes the environment of the whole test process, so a later start replaces the folder.
    qputenv("GRIVO_PORTS", folder_.toUtf8());
    SimulatorLaunch launch;
    launch.program = QStringLiteral(GRIVO_SIM_PATH);
    launch.portsFolder = folder_;
    launch.port = port;
    launch.journal = journalPath();
    launch.book = bookPath();
    launch.watched = {repliesPath()};
    launch.options = QStringList{QStringLiteral("--reponses"), repliesPath()} + options;
    return process_.start(launch);
}

Deadline::Deadline(int limitMs, std::function<void()> atExpiry) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this, atExpiry] {
        // Set before the action, so a wait ended by the action already finds the deadline expired.
        expired_ = true;
        if (atExpiry) atExpiry();
    });
    timer_.start(limitMs);
}

} // namespace grivo::test
