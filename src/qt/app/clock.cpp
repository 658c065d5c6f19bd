#include "app/clock.h"

#include "app/tick.h"
#include "app/wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

namespace grivo {

// The system's counter and Qt timers.
class RealClock final : public Clock {
public:
    RealClock() { elapsed_.start(); }
    double maintenant_ms() const override {
        return static_cast<double>(elapsed_.nsecsElapsed()) / 1e6;
    }
    void attente(double ms) override { attente_ms(ms, tick_ms); }
    void attendre(const std::function<bool()>& done) override {
        if (done()) return;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

private:
    void arme(ClockTimer& t) override;
    void desarme(ClockTimer& t) override {
        if (t.real_) t.real_->stop();
    }

    QElapsedTimer elapsed_;
};

namespace {

std::vector<std::shared_ptr<Clock>>& in_use() {
    static std::vector<std::shared_ptr<Clock>> clocks;
    return clocks;
}

} // namespace

void RealClock::arme(ClockTimer& t) {
    if (!t.real_) {
        t.real_ = new QTimer(&t);
        t.real_->setTimerType(Qt::PreciseTimer);
        QObject::connect(t.real_, &QTimer::timeout, &t, &ClockTimer::fire);
    }
    t.real_->setSingleShot(t.singleShot_);
    t.real_->start(t.interval_);
}

Clock& Clock::reel() {
    static RealClock clock;
    return clock;
}

Clock& Clock::current() {
    const auto& clocks = in_use();
    return clocks.empty() ? reel() : *clocks.back();
}

ClockInUse::ClockInUse(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {
    if (clock_) in_use().push_back(clock_);
}

ClockInUse::~ClockInUse() {
    if (!clock_) return;
    auto& clocks = in_use();
    const auto it = std::find(clocks.rbegin(), clocks.rend(), clock_);
    if (it != clocks.rend()) clocks.erase(std::next(it).base());
}

// ---- ClockTimer ----

ClockTimer::ClockTimer(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

ClockTimer::~ClockTimer() {
    if (active_) clock_.desarme(*this);
}

void ClockTimer::start() {
    if (active_) clock_.desarme(*this);
    active_ = true;
    clock_.arme(*this);
}

void ClockTimer::start(int ms) {
    interval_ = ms;
    start();
}

void ClockTimer::stop() {
    if (!active_) return;
    active_ = false;
    clock_.desarme(*this);
}

void ClockTimer::fire() {
    if (!active_) return;
    if (singleShot_) {
        active_ = false;
        if (real_) real_->stop();
    } else if (!real_) {
        clock_.arme(*this); // the next period, from now
    }
    emit timeout();
}

// ---- VirtualClock ----

void VirtualClock::arme(ClockTimer& t) {
    desarme(t);
    const std::pair<double, std::uint64_t> key{now_ + std::max(t.interval(), 0), order_++};
    timers_[key] = &t;
    due_[&t] = key;
}

void VirtualClock::desarme(ClockTimer& t) {
    const auto it = due_.find(&t);
    if (it == due_.end()) return;
    timers_.erase(it->second);
    due_.erase(it);
}

void VirtualClock::traite_evenements() {
    // Until a pass finds nothing to do; a bound against a source that is always ready.
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (int pass = 0; d && pass < 1000 && d->processEvents(QEventLoop::AllEvents); ++pass) {
    }
}

bool VirtualClock::prochain() {
    // The ends of waits already over (an outer wait whose end passed while a nested one runs)
    // are no deadline any more.
    const auto wait = waits_.upper_bound(now_);
    double next = wait == waits_.end() ? INFINITY : *wait;
    if (!timers_.empty()) next = std::min(next, timers_.begin()->first.first);
    if (std::isinf(next)) return false;
    now_ = std::max(now_, next);
    // The timers due now, in the order they were started; each fires once (a repeating one
    // that is due again now waits for the next turn, after the events it caused).
    std::vector<QPointer<ClockTimer>> due;
    for (auto it = timers_.begin(); it != timers_.end() && it->first.first <= now_;) {
        due.emplace_back(it->second);
        due_.erase(it->second);
        it = timers_.erase(it);
    }
    for (const QPointer<ClockTimer>& t : due) {
        if (!t) continue; // ended by a timer before it
        t->fire();
        traite_evenements();
    }
    return true;
}

void VirtualClock::attente(double ms) {
    const double end = now_ + std::max(ms, 0.0);
    const auto mark = waits_.insert(end);
    traite_evenements();
    while (now_ < end) {
        // Work under way on another thread: its result comes before time moves on.
        if (travaux_ > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        else
            prochain();
        traite_evenements();
    }
    waits_.erase(mark);
}

void VirtualClock::attendre(const std::function<bool()>& done) {
    if (done()) return;
    traite_evenements();
    while (!done()) {
        // Nothing scheduled on this clock: what can end the wait comes from outside (a real
        // timer, a byte on a port).
        if (travaux_ > 0 || !prochain())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        traite_evenements();
    }
}

} // namespace grivo
