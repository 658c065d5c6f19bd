#include "link/machine_link.h"

#include "app/wait.h"
#include "link/frame.h"
#include "link/port_names.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSerialPort>

namespace grivo {

namespace {
// Errors after which no byte can pass any more: the device went away or the pty was closed.
bool ends_the_line(QSerialPort::SerialPortError e) {
    return e == QSerialPort::ResourceError || e == QSerialPort::WriteError ||
           e == QSerialPort::ReadError;
}

void apply_line_settings(QSerialPort& port) {
    port.setBaudRate(QSerialPort::Baud57600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
}
} // namespace

MachineLink::MachineLink(QObject* parent) : QObject(parent), port_(new QSerialPort(this)) {
    apply_line_settings(*port_);
    connect(port_, &QSerialPort::readyRead, this, &MachineLink::readIncoming);
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (ends_the_line(e) && port_->isOpen())
            markLost(QStringLiteral("Liaison perdue avec le port COM%1").arg(portNumber_));
    });
}

MachineLink::~MachineLink() {
    if (port_->isOpen()) port_->close();
}

bool MachineLink::setPortNumber(int n) {
    if (isOpen()) {
        lastError_ = QStringLiteral("Port COM%1 ouvert : numéro de port inchangé").arg(portNumber_);
        return false;
    }
    portNumber_ = n;
    return true;
}

int MachineLink::portNumber() const {
    return portNumber_;
}

QString MachineLink::portPath() const {
    return QString::fromStdString(link::port_path(portNumber_));
}

bool MachineLink::open() {
    if (isOpen()) {
        lastError_ = QStringLiteral("Port COM%1 déjà ouvert").arg(portNumber_);
        return false;
    }
    close(); // a lost line whose port is not closed yet
    const QString path = portPath();
    if (!QFileInfo::exists(path)) {
        lastError_ = QStringLiteral("Port COM%1 introuvable (%2)").arg(portNumber_).arg(path);
        return false;
    }
    port_->setPortName(path);
    apply_line_settings(*port_);
    if (!port_->open(QIODevice::ReadWrite)) {
        const bool busy = port_->error() == QSerialPort::PermissionError;
        lastError_ = busy ? QStringLiteral("Port COM%1 occupé ou accès refusé (%2)")
                          : QStringLiteral("Ouverture du port COM%1 impossible (%2)");
        lastError_ = lastError_.arg(portNumber_).arg(path);
        port_->clearError();
        return false;
    }
    state_.discard_queued();
    return true;
}

void MachineLink::close() {
    lost_ = false;
    lossPending_ = false;
    if (port_->isOpen()) port_->close();
    port_->clearError();
    state_.discard_queued();
}

bool MachineLink::isOpen() const {
    return port_->isOpen() && !lost_;
}

QString MachineLink::lastError() const {
    return lastError_;
}

bool MachineLink::configuration_port() {
    if (!isOpen()) {
        lastError_ = QStringLiteral("Port série fermé : configuration impossible");
        return false;
    }
    apply_line_settings(*port_);
    // On a pseudo-terminal the modem lines do not exist: the calls fail with "Inappropriate
    // ioctl for device" while the port stays open. The pulse is only for boards it resets.
    port_->setDataTerminalReady(true);
    port_->clearError();
    port_->setRequestToSend(true);
    port_->clearError();
    attente_ms(400);
    if (!isOpen()) return false;
    port_->setDataTerminalReady(false);
    port_->clearError();
    port_->setRequestToSend(false);
    port_->clearError();
    attente_ms(500);
    return isOpen();
}

void MachineLink::envoi_trame(const char* code) {
    send(link::frame(code));
}

void MachineLink::envoi_trame(const char* code, const QString& argumentText) {
    send(link::frame(code, argumentText.toStdString()));
}

void MachineLink::envoi_trame(const char* code, double argument) {
    send(link::frame(code, argument));
}

void MachineLink::envoi_fin_ligne() {
    send(std::string(link::fin_ligne));
}

void MachineLink::send(const std::string& bytes) {
    if (!isOpen()) {
        lastError_ = QStringLiteral("Port série fermé : trame non envoyée");
        return;
    }
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const qint64 written = port_->write(data);
    // Written now rather than at the next event-loop pass: the reply wait follows at once.
    if (written == data.size()) port_->flush();
    emit frameSent(data);
    if (written != data.size() || ends_the_line(port_->error()))
        markLost(QStringLiteral("Écriture impossible sur le port COM%1").arg(portNumber_));
}

void MachineLink::effacement_reponses(unsigned flags) {
    state_.clear(flags);
}

bool MachineLink::attente_reponse(unsigned flags, const bool* ownFlag) {
    auto found = [&] { return state_.any(flags) || (ownFlag && *ownFlag); };
    if (!isOpen()) return false;
    wait([&] { return found() || !isOpen(); });
    return found();
}

void MachineLink::mode_donnee() {
    state_.mode_donnee();
    scheduleDelivery();
}

void MachineLink::mode_caractere() {
    state_.mode_caractere();
    scheduleDelivery();
}

QString MachineLink::lecture_valeur() {
    if (!isOpen()) return {};
    mode_donnee();
    envoi_fin_ligne();
    wait([&] { return state_.DataReady || !isOpen(); });
    const QString value = state_.DataReady ? QString::fromLatin1(state_.DataValue) : QString();
    mode_caractere();
    return value;
}

void MachineLink::debut_commande() {
    envoi_trame("AG");
    attente_ms(250);
}

void MachineLink::fin_commande() {
    envoi_trame("ZG");
    attente_ms(25);
}

link::ReceiveState& MachineLink::state() {
    return state_;
}
const link::ReceiveState& MachineLink::state() const {
    return state_;
}

void MachineLink::setSpinWaitForBench(bool spin) {
    spinWait_ = spin;
}

std::chrono::steady_clock::time_point MachineLink::lastBytesReceivedAt() const {
    return lastReceived_;
}

void MachineLink::readIncoming() {
    lastReceived_ = std::chrono::steady_clock::now();
    const QByteArray bytes = port_->readAll();
    if (lost_) return;
    state_.received(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    scheduleDelivery();
}

// One receive event per event-loop pass, so that a waiting sender tests its flags after each.
void MachineLink::scheduleDelivery() {
    if (deliveryPosted_ || !state_.can_deliver()) return;
    deliveryPosted_ = true;
    QMetaObject::invokeMethod(this, &MachineLink::deliverOne, Qt::QueuedConnection);
}

void MachineLink::deliverOne() {
    deliveryPosted_ = false;
    state_.deliver_one();
    scheduleDelivery();
}

// The line is unusable from now on; the port itself is closed at the next event-loop pass,
// outside the serial port's own notification.
void MachineLink::markLost(const QString& why) {
    if (lost_) return;
    lost_ = true;
    lossPending_ = true;
    lastError_ = why;
    QMetaObject::invokeMethod(this, &MachineLink::finishLoss, Qt::QueuedConnection);
}

void MachineLink::finishLoss() {
    if (!lossPending_) return;
    lossPending_ = false;
    port_->close();
    port_->clearError();
    state_.discard_queued();
    emit lineLost();
}

bool MachineLink::wait(const std::function<bool()>& done) {
    if (spinWait_) {
        while (!done())
            QCoreApplication::processEvents();
    } else {
        attendre_que(done);
    }
    return done();
}

} // namespace grivo
