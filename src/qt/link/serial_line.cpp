#include "link/serial_line.h"

#include "link/port_names.h"

#include "link/port_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <cerrno>
#include <unistd.h>

namespace grivo {

namespace {
// Errors after which no byte can pass any more: the device went away or the pty was closed.
bool ends_the_line(QSerialPort::SerialPortError e) {
    return e == QSerialPort::ResourceError || e == QSerialPort::WriteError ||
           e == QSerialPort::ReadError;
}
} // namespace

SerialLine::SerialLine(QString portsFolder, QObject* parent)
    : ByteLine(parent), portsFolder_(std::move(portsFolder)), port_(new QSerialPort(this)) {
    applyLineSettings();
    connect(port_, &QSerialPort::readyRead, this, [this] { emit received(port_->readAll()); });
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // An error raised while the port is closed, such as a failed open, is not a loss: open
        // reports it through its result.
        if (ends_the_line(e) && port_->isOpen()) emit lost();
    });
}

SerialLine::~SerialLine() {
    // Cut first, so that closing the port cannot emit signals from an object being destroyed.
    port_->disconnect(this);
    if (port_->isOpen()) port_->close();
}

QString SerialLine::devicePath(int n) const {
    return QString::fromStdString(link::port_path(n, portsFolder_.toStdString()));
}

ByteLine::OpenResult SerialLine::open(int n) {
    const QString path = devicePath(n);
    if (!QFileInfo::exists(path)) return OpenResult::Missing;
    // The lock file of a program that is gone holds nothing: it goes, and the port opens. One of
    // a program that runs means the port is that program's.
    const std::string device = QFile::encodeName(path).toStdString();
    const std::string lock = link::chemin_verrou(device);
    if (!lock.empty()) {
        if (link::etat_verrou(lock, ::getpid()) == link::Verrou::Tenu) return OpenResult::Busy;
        link::retirer_verrou_perime(lock, ::getpid());
    }
    port_->setPortName(path);
    applyLineSettings();
    if (port_->open(QIODevice::ReadWrite)) return OpenResult::Opened;
    const bool refused = port_->error() == QSerialPort::PermissionError;
    port_->clearError();
    if (!refused) return OpenResult::Failed;
    // Refused: for want of the rights on the device, or because it is held (TIOCEXCL, a lock).
    const bool denied = ::access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
    return denied ? OpenResult::Denied : OpenResult::Busy;
}

void SerialLine::close() {
    if (port_->isOpen()) port_->close();
    port_->clearError();
}

bool SerialLine::isOpen() const {
    return port_->isOpen();
}

bool SerialLine::write(const QByteArray& bytes) {
    const qint64 written = port_->write(bytes);
    // Written now rather than at the next event-loop pass: the reply wait follows at once.
    if (written == bytes.size()) port_->flush();
    // A short count is a failure, and flush can still hit an error after write accepted every
    // byte, so both are tested.
    return written == bytes.size() && !ends_the_line(port_->error());
}

void SerialLine::applyLineSettings() {
    port_->setBaudRate(QSerialPort::Baud57600);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
}

void SerialLine::setDataTerminalReady(bool on) {
    port_->setDataTerminalReady(on);
    port_->clearError();
}

void SerialLine::setRequestToSend(bool on) {
    port_->setRequestToSend(on);
    port_->clearError();
}

} // namespace grivo
