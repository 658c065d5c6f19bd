// The deadline rule of attente_ms on a clock the test drives.
#include "app/tick.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace grivo;

namespace {

constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();

// Readings given one after the other.
TickClock readings(std::vector<std::int32_t> values) {
    return [values, i = std::size_t{0}]() mutable { return values.at(i++); };
}

TEST(TickWait, EntryMarkAndDeadlineComeFromTwoReadings) {
    const WaitMarks m = start_wait(100, readings({1000, 1003}));
    EXPECT_EQ(m.entry, 1000);
    EXPECT_DOUBLE_EQ(m.deadline, 1103.0);
}

TEST(TickWait, EndsStrictlyAfterTheDeadlineOrWhenTheCounterWraps) {
    struct Case {
        std::int32_t entry, base;
        double duration;
        std::int32_t now;
        bool over;
    };
    const Case cases[] = {
        {1000, 1000, 100, 1100, false}, // at the deadline: not yet
        {1000, 1000, 100, 1101, true},
        {1000, 1000, 0, 1000, false}, // a zero wait needs the counter to move
        {1000, 1000, 0, 1001, true},
        {1000, 1000, 0.5, 1001, true},
        {top - 20, top - 20, 3.6e6, top, false},
        {top - 20, top - 20, 3.6e6, bottom, true}, // wrapped: early, never late
        {-50, -50, 20, -30, false},
        {-50, -50, 20, -29, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << " +" << c.duration << " at " << c.now);
        const WaitMarks m = start_wait(c.duration, readings({c.entry, c.base}));
        EXPECT_EQ(wait_over(m, c.now), c.over);
    }
}

TEST(TickClock, OffsetMovesTheSystemCounterAndWraps) {
    const std::int32_t real = tick_ms();
    const TickClock nearWrap = tick_clock_with_offset(static_cast<std::int64_t>(top) - real);
    const std::int32_t moved = nearWrap();
    // A few milliseconds may pass between the readings: at the top, or just wrapped.
    EXPECT_TRUE(moved == top || moved < bottom + 1000) << moved;
    EXPECT_NEAR(static_cast<double>(tick_clock_with_offset(0)()), static_cast<double>(tick_ms()),
                1000.0);
}

} // namespace
