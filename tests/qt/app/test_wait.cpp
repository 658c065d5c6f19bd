#include "app/tick.h"
#include "app/wait.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <limits>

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
    // Put the counter a few milliseconds before its wrap, then ask for an hour: only the wrap
    // can end this wait before the test's time limit.
    const std::int64_t real = static_cast<std::int64_t>(tick_ms());
    set_tick_offset_for_tests(static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) - 20 - real);
    attente_ms(3600.0 * 1000.0);
    EXPECT_LT(tick_ms(), 0);
    set_tick_offset_for_tests(0);
}

TEST(AttendreQue, EndsWhenAHandlerSetsTheFlag) {
    bool flag = false;
    QTimer::singleShot(20, [&] { flag = true; });
    attendre_que([&] { return flag; });
    EXPECT_TRUE(flag);
}
