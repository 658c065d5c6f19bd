#pragma once
// The speed profile our firmware gives a move of n steps: the interval after step i runs at
// v(k) = sqrt(v0^2 + 2 a k), k = min(i, n - 2 - i, K), v0 the start speed (1 / PX), K the
// first index where v reaches the top speed (1 / HX), which it then keeps; no ramp when HX is 0 or
// not below PX, or a is 0. For the simulated machine's timing and the host's estimates of the time
// left; the firmware works the same profile in integers, within a microsecond a step.

namespace grivo::link {

struct AxisRamp {
    double start_us = 0;     // PX or PY: µs a step at the start speed
    double top_us = 0;       // HX or HY: µs a step at the top speed (0: no ramp)
    double acceleration = 0; // KX or KY: steps/s² (0: no ramp)
};

// The time from the first step to one start period after the last, µs: what the pulses of the
// move take (0 for no step).
double duree_mouvement_us(long long steps, const AxisRamp& ramp);

} // namespace grivo::link
