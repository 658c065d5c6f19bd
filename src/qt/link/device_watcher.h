#pragma once
// Serial devices coming and going, from two sources:
// - the udev monitor: an "add" of a tty named ttyACM<n> or ttyUSB<n> is the arrival of serial
//   port "COM<n>"; a "remove" of a tty or of a block (storage) device is a removal (virtual
//   devices, such as loop disks or consoles, are not devices that come and go: ignored);
// - the ports folder (where the simulator offers its ports): a new COM<n> link is an arrival,
//   a COM<n> link that vanishes is a removal.
// Arrivals carry the device type 3 (serial port), identifier 0 and the name "COM<n>".

#include <QMap>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace grivo {

class DeviceWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kTypePortSerie = 3;

    // The ports folder named by GRIVO_PORTS when the watcher is made.
    explicit DeviceWatcher(QObject* parent = nullptr);
    // The ports folder given ("" or a path that is not a folder: none watched).
    explicit DeviceWatcher(const QString& portsFolder, QObject* parent = nullptr);
    ~DeviceWatcher() override;

    bool surveilleUdev() const { return monitor_ != nullptr; }
    QString dossierPorts() const { return portsFolder_; } // "" when no ports folder is watched

signals:
    void arrivee(int type, int identifiant, const QString& nom);
    void retrait();

private:
    void startUdev();
    void readUdev();
    void startPortsFolder(const QString& folder);
    void rescanPortsFolder();
    // Each port of the folder with what its entry is (inode, change time, target).
    QMap<QString, QString> portsInFolder() const;

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    QString portsFolder_;
    QFileSystemWatcher* folderWatcher_ = nullptr;
    QMap<QString, QString> knownPorts_;
};

} // namespace grivo
