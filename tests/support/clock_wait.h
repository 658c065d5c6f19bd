#pragma once
// A bounded wait of a test on the clock of the window in use (app/clock.h): a virtual clock
// moves on to the next deadline, the real one waits.

#include "app/clock.h"

#include <QObject>
#include <functional>

namespace grivo::test {

// Until `done`; false when `limit_ms` of that clock passed first.
inline bool wait_until(const std::function<bool()>& done, int limit_ms = 5000) {
    Clock& clock = Clock::current();
    bool late = false;
    ClockTimer limit(clock);
    limit.setSingleShot(true);
    QObject::connect(&limit, &ClockTimer::timeout, [&late] { late = true; });
    limit.start(limit_ms);
    clock.attendre([&] { return done() || late; });
    return done();
}

} // namespace grivo::test
