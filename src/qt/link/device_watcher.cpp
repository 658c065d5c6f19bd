#include "link/device_watcher.h"

#include "link/port_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QSocketNotifier>
#include <cstring>
#include <libudev.h>
#include <optional>
#include <sys/stat.h>

namespace grivo {

namespace {
QString com_name(int n) {
    return QStringLiteral("COM%1").arg(n);
}

// "COM<n>" for ttyACM<n> and ttyUSB<n>; nothing for other ttys (ttyS0, consoles).
std::optional<int> serial_port_number(const char* sysname) {
    const std::string_view name(sysname ? sysname : "");
    if (!name.starts_with("ttyACM") && !name.starts_with("ttyUSB")) return std::nullopt;
    return link::port_number_of_device(name);
}
} // namespace

DeviceWatcher::DeviceWatcher(QObject* parent)
    : DeviceWatcher(QString::fromStdString(link::ports_folder_from_environment()), parent) {}

DeviceWatcher::DeviceWatcher(const QString& portsFolder, QObject* parent) : QObject(parent) {
    startUdev();
    startPortsFolder(portsFolder);
}

DeviceWatcher::~DeviceWatcher() {
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
}

// Without udev (a container, a chroot) the folder watch and the direct calls remain.
void DeviceWatcher::startUdev() {
    udev_ = udev_new();
    if (!udev_) return;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_) return;
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr);
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", nullptr);
    if (udev_monitor_enable_receiving(monitor_) < 0) {
        udev_monitor_unref(monitor_);
        monitor_ = nullptr;
        return;
    }
    notifier_ = new QSocketNotifier(udev_monitor_get_fd(monitor_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &DeviceWatcher::readUdev);
}

void DeviceWatcher::readUdev() {
    udev_device* dev = udev_monitor_receive_device(monitor_);
    if (!dev) return;
    const char* action = udev_device_get_action(dev);
    const char* subsystem = udev_device_get_subsystem(dev);
    const char* devpath = udev_device_get_devpath(dev);
    // Virtual devices (consoles, loop and RAM disks, device-mapper volumes) come and go
    // without anything being plugged or unplugged: they are not devices of the operator.
    const bool hardware = devpath && std::strncmp(devpath, "/devices/virtual/", 17) != 0;
    const bool tty = hardware && subsystem && std::strcmp(subsystem, "tty") == 0;
    const bool block = hardware && subsystem && std::strcmp(subsystem, "block") == 0;
    const std::optional<int> port =
        tty ? serial_port_number(udev_device_get_sysname(dev)) : std::nullopt;
    udev_device_unref(dev);
    if (!action) return;
    // The handlers may wait in nested event loops: the device is released before they run.
    if (std::strcmp(action, "add") == 0 && port)
        emit arrivee(kTypePortSerie, 0, com_name(*port));
    else if (std::strcmp(action, "remove") == 0 && (tty || block))
        emit retrait();
}

void DeviceWatcher::startPortsFolder(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    portsFolder_ = folder;
    knownPorts_ = portsInFolder();
    folderWatcher_ = new QFileSystemWatcher({folder}, this);
    connect(folderWatcher_, &QFileSystemWatcher::directoryChanged, this,
            &DeviceWatcher::rescanPortsFolder);
}

QMap<QString, QString> DeviceWatcher::portsInFolder() const {
    QMap<QString, QString> ports;
    // Links to pseudo-terminals are device files for QDir: list every kind of entry.
    const QStringList names =
        QDir(portsFolder_)
            .entryList({"COM*"}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const auto n = link::port_number_of_device(name.toStdString());
        if (!n) continue;
        // What the entry is, not only its name: a link made again, or pointed at another
        // device, under the same name is a port that went away and came back.
        const QByteArray path = QFile::encodeName(QDir(portsFolder_).filePath(name));
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0) continue;
        ports.insert(com_name(*n), QString("%1 %2.%3 %4")
                                       .arg(st.st_ino)
                                       .arg(st.st_ctim.tv_sec)
                                       .arg(st.st_ctim.tv_nsec)
                                       .arg(QFileInfo(QFile::decodeName(path)).symLinkTarget()));
    }
    return ports;
}

void DeviceWatcher::rescanPortsFolder() {
    const QMap<QString, QString> now = portsInFolder();
    QStringList gone, came;
    for (auto it = knownPorts_.cbegin(); it != knownPorts_.cend(); ++it)
        if (now.value(it.key()) != it.value()) gone << it.key();
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (knownPorts_.value(it.key()) != it.value()) came << it.key();
    knownPorts_ = now;
    // The handlers wait in nested event loops, where this scan may run again: the known set is
    // up to date before any of them runs, and nothing is emitted once the watcher is gone.
    const QPointer<DeviceWatcher> alive(this);
    for (qsizetype i = 0; i < gone.size() && alive; ++i)
        emit retrait();
    for (const QString& name : came) {
        if (!alive) return;
        emit arrivee(kTypePortSerie, 0, name);
    }
}

} // namespace grivo
