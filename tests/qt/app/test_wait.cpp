#include "app/clock.h"
#include "app/tick.h"
#include "app/wait.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace grivo;

TEST(AttenteMs, ZeroWaitYieldsAndLetsTheCounterMove) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    const std::int32_t before = tick_ms();
    attente_ms(0);
    EXPECT_TRUE(ran);
    EXPECT_NE(tick_ms(), before);
}

TEST(AttenteMs, HandlersRunInsideTheWait) {
    int fired = 0;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] { ++fired; });
    t.start(5);
    attente_ms(100);
    EXPECT_GE(fired, 1);
}

TEST(AttenteMs, CounterWrapEndsTheWaitEarly) {
    // A counter a few milliseconds before its wrap, and an hour asked for: only the wrap can end
    // this wait early. Past a generous limit the clock gives a reading below the entry mark, so
    // that a fault fails the test instead of hanging it; a timer keeps the wait waking up.
    const TickClock nearWrap = tick_clock_with_offset(
        static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) - 20 - tick_ms());
    QElapsedTimer elapsed;
    elapsed.start();
    bool gaveUp = false;
    std::int32_t last = 0;
    const TickClock clock = [&] {
        if (elapsed.elapsed() > 20000) {
            gaveUp = true;
            return std::numeric_limits<std::int32_t>::min();
        }
        return last = nearWrap();
    };
    QTimer wakeUp;
    wakeUp.start(100);
    attente_ms(3600.0 * 1000.0, clock);
    EXPECT_FALSE(gaveUp) << "the wrap did not end the wait";
    EXPECT_LT(last, 0);
}

TEST(AttendreQue, EndsWhenAHandlerSetsTheFlag) {
    bool flag = false;
    QTimer::singleShot(20, [&] { flag = true; });
    attendre_que([&] { return flag; });
    EXPECT_TRUE(flag);
}

// A bounded wait on a virtual clock: its limit is a deadline of that clock, reached as soon as
// nothing else is scheduled, and a timer of the clock that comes first ends it with its result.
TEST(AttendreQueAuPlus, TakesItsLimitOnTheClockInUse) {
    auto clock = std::make_shared<VirtualClock>();
    const ClockInUse inUse(clock);
    EXPECT_FALSE(attendre_que_au_plus(300, [] { return false; }));
    EXPECT_EQ(clock->maintenant_ms(), 300);

    bool flag = false;
    ClockTimer t(*clock);
    t.setSingleShot(true);
    QObject::connect(&t, &ClockTimer::timeout, [&] { flag = true; });
    t.start(120);
    EXPECT_TRUE(attendre_que_au_plus(300, [&] { return flag; }));
    EXPECT_EQ(clock->maintenant_ms(), 420);
}
