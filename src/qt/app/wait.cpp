#include "app/wait.h"

#include "app/clock.h"
#include "app/tick.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace grivo {

void attente_ms(double ms) {
    Clock::current().attente(ms);
}

void attente_ms(double ms, const TickClock& clock) {
    const WaitMarks marks = start_wait(ms, clock);
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    bool first = true;
    for (;;) {
        if (first) {
            // The first pass must not block, since the wake timer is not armed yet.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            first = false;
        } else {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const std::int32_t now = clock();
        if (wait_over(marks, now)) return;
        // Wake up just past the deadline, or just past the counter's wrap if that comes first,
        // even when nothing else happens.
        double left = marks.deadline - static_cast<double>(now);
        double toWrap = 2147483647.0 - static_cast<double>(now) + 1.0;
        // With 9.5 ms left the timer is set to 10, so that one wake-up normally suffices.
        int interval = static_cast<int>(std::min({std::floor(left) + 1.0, toWrap, 2147483647.0}));
        wake.start(std::max(interval, 1));
    }
}

void attendre_que(const std::function<bool()>& done) {
    Clock::current().attendre(done);
}

bool attendre_que_au_plus(int limitMs, const std::function<bool()>& done) {
    // The limit is a timer of the clock the wait runs on: on a virtual clock it is reached as
    // soon as nothing else is left to do.
    Clock& clock = Clock::current();
    bool expired = false;
    ClockTimer limit(clock);
    limit.setSingleShot(true);
    QObject::connect(&limit, &ClockTimer::timeout, [&expired] { expired = true; });
    limit.start(limitMs);
    clock.attendre([&] { return done() || expired; });
    return done();
}

} // namespace grivo
