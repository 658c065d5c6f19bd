#pragma once
// The millisecond tick counter and the deadline rule of attente_ms.
//
// The counter is the time since boot in milliseconds, kept as a 32-bit value read as a signed
// number: it wraps from its highest positive value to its lowest negative one (about every
// 24.8 days). A wait ends on a reading strictly above its deadline, or on a reading below its
// entry mark (the counter wrapped): early, never late.

#include <cstdint>
#include <functional>

namespace grivo {

// Current reading of the system's counter.
std::int32_t tick_ms();

// A source of counter readings: the system's counter (tick_ms), or one a caller gives, such as
// the counter moved near its wrap point.
using TickClock = std::function<std::int32_t()>;

// The system's counter moved by `offset_ms`, wrapping as the counter does.
TickClock tick_clock_with_offset(std::int64_t offset_ms);

struct WaitMarks {
    std::int32_t entry = 0;
    double deadline = 0.0;
};

// Two readings: the first is the entry mark, the second the base of the deadline.
WaitMarks start_wait(double duration_ms, const TickClock& clock);

// True once a reading ends the wait.
bool wait_over(const WaitMarks& m, std::int32_t now);

} // namespace grivo
