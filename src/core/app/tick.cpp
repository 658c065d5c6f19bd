#include "app/tick.h"

#include <atomic>
#include <time.h>

namespace grivo {

namespace {
std::atomic<std::int64_t> g_offset{0};
}

std::int32_t tick_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::int64_t ms = static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    ms += g_offset.load(std::memory_order_relaxed);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms)));
}

void set_tick_offset_for_tests(std::int64_t offset_ms) { g_offset = offset_ms; }

WaitMarks start_wait(double duration_ms) {
    WaitMarks m;
    m.entry = tick_ms();
    std::int32_t base = tick_ms();
    m.deadline = static_cast<double>(base) + duration_ms;
    return m;
}

bool wait_over(const WaitMarks& m, std::int32_t now) {
    return static_cast<double>(now) > m.deadline || now < m.entry;
}

} // namespace grivo
