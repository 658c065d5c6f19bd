#pragma once
// The millisecond tick counter and the deadline rule of attente_ms.
//
// The counter is the time since boot in milliseconds, kept as a 32-bit value read as a signed
// number: it wraps from its highest positive value to its lowest negative one (about every
// 24.8 days). A wait ends on a reading strictly above its deadline, or on a reading below its
// entry mark (the counter wrapped): early, never late.

#include <cstdint>

namespace grivo {

// Current reading of the counter (plus the test offset, see below).
std::int32_t tick_ms();

// Tests move the counter near its wrap point with an offset added to every reading.
void set_tick_offset_for_tests(std::int64_t offset_ms);

struct WaitMarks {
    std::int32_t entry = 0;
    double deadline = 0.0;
};

// Two readings: the first is the entry mark, the second the base of the deadline.
WaitMarks start_wait(double duration_ms);

// True once a reading ends the wait.
bool wait_over(const WaitMarks& m, std::int32_t now);

} // namespace grivo
