#pragma once
// The window's time: its waits (attente_ms, attendre_que) and its timers.
//
// The program runs on the real clock: the system's millisecond counter and Qt timers. A test
// gives the window a VirtualClock instead (Platform::clock): time then moves only when the
// program has nothing left to do, straight to the next deadline (a timer, the end of a wait),
// so a wait of 2 s costs no wall time while the order of events stays the one the real clock
// gives. Everything that waits or times in the window goes through the clock in use:
// attente_ms and attendre_que through Clock::current(), timers as ClockTimer.

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

class QTimer;

namespace grivo {

class ClockTimer;

class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since the clock was made.
    virtual double maintenant_ms() const = 0;
    // attente_ms and attendre_que on this clock (see app/wait.h).
    virtual void attente(double ms) = 0;
    virtual void attendre(const std::function<bool()>& done) = 0;

    // The clock of the waits: the one of the window made last and still there, else the real one.
    static Clock& current();
    static Clock& reel();

protected:
    // Computations of the window under way on other threads (see ClockWork).
    int travaux_ = 0;

private:
    friend class ClockTimer;
    friend class ClockWork;
    // A timer of this clock starts (its interval from now) or stops.
    virtual void arme(ClockTimer& t) = 0;
    virtual void desarme(ClockTimer& t) = 0;
};

// Makes `clock` the clock of the waits while it lives (the window's lifetime).
class ClockInUse {
public:
    explicit ClockInUse(std::shared_ptr<Clock> clock);
    ~ClockInUse();
    ClockInUse(const ClockInUse&) = delete;
    ClockInUse& operator=(const ClockInUse&) = delete;

private:
    std::shared_ptr<Clock> clock_;
};

// A timer on a clock, with the calls of QTimer the window uses.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(Clock& clock, QObject* parent = nullptr);
    ~ClockTimer() override;

    void setInterval(int ms) { interval_ = ms; }
    int interval() const { return interval_; }
    void setSingleShot(bool on) { singleShot_ = on; }
    bool isSingleShot() const { return singleShot_; }
    bool isActive() const { return active_; }
    void start();
    void start(int ms);
    void stop();

signals:
    void timeout();

private:
    friend class RealClock;
    friend class VirtualClock;
    void fire(); // the interval has passed

    Clock& clock_;
    int interval_ = 0;
    bool singleShot_ = false;
    bool active_ = false;
    QTimer* real_ = nullptr; // on the real clock
};

// A computation of the window done on another thread, from its start to its result: a virtual
// clock does not move on while one is under way (the program's own work takes no time on it, so
// a deadline cannot pass before the result comes); the real clock takes no notice. Like a
// ClockTimer, it must not outlive its clock.
class ClockWork {
public:
    explicit ClockWork(Clock& clock) : clock_(clock) { ++clock_.travaux_; }
    ~ClockWork() { --clock_.travaux_; }
    ClockWork(const ClockWork&) = delete;
    ClockWork& operator=(const ClockWork&) = delete;

private:
    Clock& clock_;
};

// Time that moves only when the program waits with nothing left to do (tests).
class VirtualClock : public Clock {
public:
    double maintenant_ms() const override { return now_; }
    void attente(double ms) override;
    void attendre(const std::function<bool()>& done) override;

    // Moves time on by `ms` at most, firing what falls due on the way, as a wait would.
    void avance(double ms) { attente(ms); }

private:
    void arme(ClockTimer& t) override;
    void desarme(ClockTimer& t) override;
    // Handles every pending event of the event loop.
    static void traite_evenements();
    // Moves time to the next deadline and fires what falls due then; false when nothing is
    // scheduled.
    bool prochain();

    double now_ = 0;
    std::uint64_t order_ = 0;
    std::map<std::pair<double, std::uint64_t>, ClockTimer*> timers_;
    std::map<ClockTimer*, std::pair<double, std::uint64_t>> due_;
    std::multiset<double> waits_; // the ends of the waits in progress (nested ones included)
};

} // namespace grivo
