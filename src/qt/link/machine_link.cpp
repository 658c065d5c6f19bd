#include "link/machine_link.h"

#include "app/clock.h"
#include "app/wait.h"
#include "link/frame.h"
#include "link/port_lock.h"
#include "link/port_names.h"
#include "link/serial_line.h"

#include <QFile>
#include <algorithm>
#include <utility>

namespace grivo {

namespace {
// The line set-up: DTR and RTS held 400 ms (the reset pulse of a board), then 500 ms for the
// board to settle.
constexpr double kResetPulseMs = 400;
constexpr double kSettleMs = 500;
// After "AG" the controller takes the command group; after "ZG" it has let it go.
constexpr double kAfterGroupStartMs = 250;
constexpr double kAfterGroupEndMs = 25;
// Noise on the line is told at most this often.
constexpr int kNoiseReportMs = 1000;
} // namespace

MachineLink::MachineLink(QObject* parent)
    : MachineLink(std::make_unique<SerialLine>(
                      QString::fromStdString(link::ports_folder_from_environment())),
                  parent) {}

MachineLink::MachineLink(std::unique_ptr<ByteLine> line, QObject* parent)
    : QObject(parent), line_(std::move(line)),
      noiseReport_(new ClockTimer(Clock::current(), this)) {
    noiseReport_->setSingleShot(true);
    noiseReport_->setInterval(kNoiseReportMs);
    connect(noiseReport_, &ClockTimer::timeout, this, &MachineLink::reportNoise);
    connect(line_.get(), &ByteLine::received, this, &MachineLink::readIncoming);
    connect(line_.get(), &ByteLine::lost, this, [this] {
        markLost(QStringLiteral("Liaison perdue avec le port COM%1").arg(portNumber_));
    });
}

MachineLink::~MachineLink() {
    // Nothing the line does while it goes may reach a link that is half gone.
    line_->disconnect(this);
    line_->close();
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
    return line_->devicePath(portNumber_);
}

QString MachineLink::devicePath(int n) const {
    return line_->devicePath(n);
}

bool MachineLink::open() {
    if (isOpen()) {
        lastError_ = QStringLiteral("Port COM%1 déjà ouvert").arg(portNumber_);
        return false;
    }
    close(); // a lost line whose port is not closed yet
    const QString path = portPath();
    using link::EchecOuverture;
    EchecOuverture why = EchecOuverture::Impossible;
    switch (line_->open(portNumber_)) {
    case ByteLine::OpenResult::Opened:
        state_.discard_queued();
        echecOuverture_.clear();
        return true;
    case ByteLine::OpenResult::Missing:
        why = EchecOuverture::Introuvable;
        break;
    case ByteLine::OpenResult::Busy:
        why = EchecOuverture::Utilise;
        break;
    case ByteLine::OpenResult::Denied:
        why = EchecOuverture::AccesRefuse;
        break;
    case ByteLine::OpenResult::Failed:
        break;
    }
    lastError_ = QString::fromStdString(
        link::texte_echec_ouverture(why, portNumber_, QFile::encodeName(path).toStdString()));
    // What the operator can do something about is told where a command finds no machine.
    const bool toldToOperator =
        why == EchecOuverture::AccesRefuse || why == EchecOuverture::Utilise;
    echecOuverture_ = toldToOperator ? lastError_ : QString();
    return false;
}

void MachineLink::close() {
    lost_ = false;
    lossPending_ = false;
    line_->close();
    state_.discard_queued();
}

bool MachineLink::isOpen() const {
    return line_->isOpen() && !lost_;
}

QString MachineLink::lastError() const {
    return lastError_;
}

QString MachineLink::echecOuverture() const {
    return echecOuverture_;
}

bool MachineLink::configuration_port() {
    if (!isOpen()) {
        lastError_ = QStringLiteral("Port série fermé : configuration impossible");
        return false;
    }
    line_->applyLineSettings();
    line_->setDataTerminalReady(true);
    line_->setRequestToSend(true);
    attente_ms(kResetPulseMs);
    if (!isOpen()) return false;
    line_->setDataTerminalReady(false);
    line_->setRequestToSend(false);
    attente_ms(kSettleMs);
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

void MachineLink::envoi(const std::string& trame) {
    send(trame);
}

void MachineLink::send(const std::string& bytes) {
    if (!isOpen()) {
        lastError_ = QStringLiteral("Port série fermé : trame non envoyée");
        return;
    }
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const bool written = line_->write(data);
    emit frameSent(data);
    if (!written)
        markLost(QStringLiteral("Écriture impossible sur le port COM%1").arg(portNumber_));
}

void MachineLink::effacement_reponses(unsigned flags) {
    state_.clear(flags);
}

bool MachineLink::attendre(const std::function<bool()>& done, double limiteMs) {
    bool expired = false;
    ClockTimer limit(Clock::current());
    if (limiteMs >= 0) {
        limit.setSingleShot(true);
        connect(&limit, &ClockTimer::timeout, this, [&expired] { expired = true; });
        limit.start(static_cast<int>(std::min(limiteMs, 2147483647.0)));
    }
    attendre_que([&] { return done() || expired || !isOpen(); });
    return done();
}

bool MachineLink::attente_reponse(unsigned flags, const bool* ownFlag, double limiteMs) {
    auto found = [&] { return state_.any(flags) || (ownFlag && *ownFlag); };
    if (!isOpen()) return false;
    const unsigned before = std::exchange(awaited_, flags);
    scheduleDelivery(); // what waits may now be delivered up to this wait's reply
    const bool ok = attendre(found, limiteMs);
    awaited_ = before;
    return ok;
}

void MachineLink::mode_donnee() {
    state_.mode_donnee();
    scheduleDelivery();
}

void MachineLink::mode_caractere() {
    state_.mode_caractere();
    scheduleDelivery();
}

QString MachineLink::lecture_valeur(double limiteMs) {
    if (!isOpen()) return {};
    mode_donnee();
    envoi_fin_ligne();
    attendre([&] { return state_.DataReady; }, limiteMs);
    const QString value = state_.DataReady ? QString::fromLatin1(state_.DataValue) : QString();
    mode_caractere();
    return value;
}

void MachineLink::debut_commande() {
    envoi_trame("AG");
    attente_ms(kAfterGroupStartMs);
}

void MachineLink::fin_commande() {
    envoi_trame("ZG");
    attente_ms(kAfterGroupEndMs);
}

link::ReceiveState& MachineLink::state() {
    return state_;
}
const link::ReceiveState& MachineLink::state() const {
    return state_;
}

void MachineLink::readIncoming(const QByteArray& bytes) {
    if (lost_) return;
    state_.received(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    perdus_ += state_.take_dropped();
    if (perdus_ && !noiseReport_->isActive()) noiseReport_->start();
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
    const bool character = !state_.DataMode;
    if (state_.deliver_until(awaited_) && character) {
        // Copied: a slot may receive bytes, which moves the queue.
        const std::string delivered(state_.last_delivered());
        for (const char c : delivered)
            emit characterReceived(c);
    }
    ignores_ += state_.take_stray();
    if ((ignores_ || perdus_) && !noiseReport_->isActive()) noiseReport_->start();
    scheduleDelivery();
}

void MachineLink::reportNoise() {
    if (!ignores_ && !perdus_) return;
    emit parasites(std::exchange(ignores_, 0), std::exchange(perdus_, 0));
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
    line_->close();
    // The characters that came before the loss are still told, in order (the streamed mode's
    // answers of commands that ran); the flags are left as they are: the line is gone.
    if (!state_.DataMode) {
        const std::string rest(state_.pending());
        for (const char c : rest)
            emit characterReceived(c);
    }
    state_.discard_queued();
    emit lineLost();
}

} // namespace grivo
