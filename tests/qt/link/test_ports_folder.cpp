// The ports folder is given to the serial line and the device watcher, not looked up by them
// later: GRIVO_PORTS counts only where a default is built from it.
#include "link/device_watcher.h"
#include "link/machine_link.h"
#include "link/serial_line.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace grivo;

namespace {

// Checks where the folder of the COMn names comes from, for a link and for a watcher, using
// temporary folders and symbolic links in place of hardware. The constant bounds each wait for a
// folder notification; a wait ends as soon as its signal comes.
constexpr int limit_ms = 20000;

TEST(PortsFolder, TheLineNamesPortsInTheFolderItWasGiven) {
    // Three separate folders, so that the resulting path shows which source was used.
    QTemporaryDir given;
    QTemporaryDir fromEnvironment;
    QTemporaryDir later;
    qputenv("GRIVO_PORTS", fromEnvironment.path().toUtf8());

    MachineLink onGiven(std::make_unique<SerialLine>(given.path()));
    MachineLink byDefault;
    qputenv("GRIVO_PORTS", later.path().toUtf8());
    onGiven.setPortNumber(3);
    byDefault.setPortNumber(3);
    EXPECT_EQ(onGiven.portPath(), QDir(given.path()).filePath("COM3"));
    EXPECT_EQ(byDefault.portPath(), QDir(fromEnvironment.path()).filePath("COM3"))
        << "the environment is read once, when the link is made";

    // An empty folder means the system's own device names; which of the two comes back may depend
    // on the computer.
    const QString device = SerialLine(QString()).devicePath(3);
    EXPECT_TRUE(device == "/dev/ttyACM3" || device == "/dev/ttyUSB3") << device.toStdString();
    // The variable belongs to the whole process and would otherwise reach later tests.
    qunsetenv("GRIVO_PORTS");
}

TEST(PortsFolder, TheWatcherWatchesTheFolderItWasGiven) {
    QTemporaryDir folder;
    DeviceWatcher watcher(folder.path());
    EXPECT_EQ(watcher.dossierPorts(), folder.path());
    EXPECT_TRUE(DeviceWatcher(QString()).dossierPorts().isEmpty());

    // Both spies must exist before the link is created, or its arrival could be missed.
    QSignalSpy arrivals(&watcher, &DeviceWatcher::arrivee);
    QSignalSpy removals(&watcher, &DeviceWatcher::retrait);
    const QString link = QDir(folder.path()).filePath("COM4");
    // /dev/null serves as a target that exists on any Linux computer without a serial device.
    ASSERT_TRUE(QFile::link("/dev/null", link));
    ASSERT_TRUE(arrivals.wait(limit_ms));
    EXPECT_EQ(arrivals.at(0).at(0).toInt(), DeviceWatcher::kTypePortSerie);
    EXPECT_EQ(arrivals.at(0).at(1).toInt(), 0);
    EXPECT_EQ(arrivals.at(0).at(2).toString(), "COM4");
    ASSERT_TRUE(QFile::remove(link));
    EXPECT_TRUE(removals.wait(limit_ms));
}

} // namespace
