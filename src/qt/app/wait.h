#pragma once
// Waiting while the event loop runs, without burning a core.
//
// Both waits run nested event processing that blocks until an event arrives (a timer, a byte on
// the serial port, a click); other handlers run inside them. Callers must tolerate that the
// window's state changes during the call.

#include "app/tick.h"

#include <functional>

namespace grivo {

// Both wait on the clock in use (app/clock.h): the real one below, or a test's virtual clock.
//
// Returns once at least `ms` milliseconds have passed on the tick counter (a wrap of the counter
// ends it early). attente_ms(0) processes pending events at least once and returns only once the
// counter has moved.
void attente_ms(double ms);
// The same on the readings of `clock` (the system's counter for attente_ms(ms)).
void attente_ms(double ms, const TickClock& clock);

// Processes events, blocking between them, until `done()` is true. `done` is tested after every
// batch of events, so whoever makes it true (the receive handler, a timer) ends the wait without
// any polling interval.
void attendre_que(const std::function<bool()>& done);
// The same, at most `limitMs` of the clock in use: true when `done()`, false when the limit came
// first.
bool attendre_que_au_plus(int limitMs, const std::function<bool()>& done);

} // namespace grivo
