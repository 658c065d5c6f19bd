#include "simline/in_process_line.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace grivo {

InProcessLine::InProcessLine(sim::MachineSettings settings, int portNumber, Clock& clock,
                             QObject* parent)
    : ByteLine(parent), portNumber_(portNumber), clock_(clock), start_(clock.maintenant_ms()),
      deadline_(clock), service_(std::move(settings), *this) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &ClockTimer::timeout, this, &InProcessLine::serveDue);
}

QString InProcessLine::devicePath(int n) const {
    return QStringLiteral("machine simulée COM%1").arg(n);
}

ByteLine::OpenResult InProcessLine::open(int n) {
    if (n != portNumber_ || dropped_) return OpenResult::Missing;
    if (open_) return OpenResult::Busy;
    open_ = true;
    return OpenResult::Opened;
}

void InProcessLine::close() {
    open_ = false;
    pending_.clear();
}

bool InProcessLine::write(const QByteArray& bytes) {
    if (!open_ || dropped_) return false;
    service_.receive(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                     nowMs());
    if (service_.line_dropped())
        dropLine();
    else
        armDeadline();
    return true;
}

void InProcessLine::dropLine() {
    if (dropped_) return;
    dropped_ = true;
    deadline_.stop();
    pending_.clear();
    // Reported through the event loop, as a serial port reports a device gone.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (open_) emit lost();
        },
        Qt::QueuedConnection);
}

void InProcessLine::rebranche() {
    if (!dropped_) return;
    dropped_ = false;
    open_ = false;
    service_.redemarre();
}

void InProcessLine::frame_received(double ms, std::string_view frame) {
    journal_.push_back({ms, std::string(frame)});
}

// Replies are kept and handed over at the next event-loop pass, whatever made them (a write,
// the end of a command).
void InProcessLine::send(std::string_view bytes) {
    if (!open_ || dropped_) return; // nobody on the line: the bytes are lost
    pending_.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (deliveryPosted_) return;
    deliveryPosted_ = true;
    QMetaObject::invokeMethod(this, &InProcessLine::deliverPending, Qt::QueuedConnection);
}

void InProcessLine::deliverPending() {
    deliveryPosted_ = false;
    if (!open_ || pending_.isEmpty()) return;
    emit received(std::exchange(pending_, {}));
}

double InProcessLine::nowMs() const {
    return clock_.maintenant_ms() - start_;
}

void InProcessLine::serveDue() {
    if (dropped_) return;
    service_.advance(nowMs());
    armDeadline();
}

void InProcessLine::armDeadline() {
    const auto deadline = service_.next_deadline();
    if (!deadline) {
        deadline_.stop();
        return;
    }
    // At most a day at a time: a far deadline is simply waited for in several turns.
    const double wait = std::clamp(std::ceil(*deadline - nowMs()), 0.0, 86'400'000.0);
    deadline_.start(static_cast<int>(wait));
}

} // namespace grivo
