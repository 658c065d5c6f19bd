/*
 * Derives a wrapping 32-bit millisecond counter from the monotonic clock and applies the wait rule
 * to its readings. start_wait records the marks, and the caller passes later readings of the same
 * clock to wait_over.
 */
#include "app/tick.h"

#include <time.h>

namespace grivo {

namespace {
std::int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The low 32 bits, read as a signed number.
std::int32_t counter_of(std::int64_t ms) {
    // 2147483648 ms becomes -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms)));
}
} // namespace

std::int32_t tick_ms() {
    return counter_of(monotonic_ms());
}

TickClock tick_clock_with_offset(std::int64_t offset_ms) {
    // The offset is added in 64 bits, before the reduction, so the sum wraps like the counter.
    return [offset_ms] { return counter_of(monotonic_ms() + offset_ms); };
}

WaitMarks start_wait(double duration_ms, const TickClock& clock) {
    WaitMarks m;
    m.entry = clock();
    std::int32_t base = clock();
    // Kept as a double because it may pass the counter's range: 2147483600 + 100 is never reached,
    // and the wrap ends that wait.
    m.deadline = static_cast<double>(base) + duration_ms;
    return m;
}

bool wait_over(const WaitMarks& m, std::int32_t now) {
    // With a base of 1000 and a duration of 5, 1005 still waits and 1006 ends it.
    return static_cast<double>(now) > m.deadline || now < m.entry;
}

} // namespace grivo
