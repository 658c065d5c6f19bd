#pragma once
// The motion planner: one machine command at a time (X move, Y move, punch stroke, origin
// search), run as a state machine of timed edges.
//
// The edge to come is always computed one edge ahead: edge() holds the outputs to write when
// the delay returned last has passed, so that the timer interrupt writes them first thing, at a
// constant latency, and the periods stay exact however long the computing takes. After each
// write the interrupt calls step() with the inputs read then; step() computes the following
// edge and returns the delay to it (0 when the command is over: edge() is then written at once).
// Pure logic: inputs and outputs are bit masks, time is the sum of the delays returned.
//
// A pulse train keeps its period and pulse width in period_ and high_; after_fall() starts each
// next pulse and, along a ramp, gives it its period. A ramp is trapezoidal and symmetric: the
// interval after pulse i of a train of n pulses runs at the speed of index
// k = min(i, n - 2 - i, K), v(k) = sqrt(v0^2 + 2 a k), v0 the start speed (PX, PY), K the first
// index where v reaches the top speed (v(K) taken as the top itself); so the first and the last
// interval are at the start speed and the speed changes by one index at most from one interval
// to the next. Without a ramp (no top
// speed or no acceleration set, as after a reset) K is 0: every interval at the start speed.
// Only trains of a known length ramp (moves, the origin search's way to the cardboard edge);
// the search for the sensor runs at the start speed.
//
// Outputs, inputs and their levels are described in firmware/README.md (pin table).

#include "sensors.h"

#include <stdint.h>

namespace fw {

// Output bits.
enum : uint8_t {
    out_x_step = 1 << 0,
    out_x_dir = 1 << 1,  // high: towards plus
    out_x_half = 1 << 2, // high: the X driver runs half steps
    out_y_step = 1 << 3,
    out_y_dir = 1 << 4,  // high: the cardboard moves forward
    out_punch = 1 << 5,  // high: the punch is driven down
    out_enable = 1 << 6, // high: the stepper drivers are enabled (the pin itself is low then)
};

// Input bits, high = the sensor is uncovered ("O" in a sensor report).
enum : uint8_t {
    in_punch_down = 1 << 0, // high when the punch is at the bottom of its stroke
    in_punch_up = 1 << 1,   // high when the punch is up, at rest
    in_linear = 1 << 2,     // the X origin sensor: low when the head is at the origin
    in_rotary = 1 << 3,     // the disk on the X motor (see DiskWatch)
    in_aux = 1 << 4,        // spare: reported, or the disk on the Y motor when one is wired
    inputs_mask = 0x1F,
};

struct Params {
    int32_t px = 5000;        // µs per X step
    int32_t py = 7500;        // µs per Y step
    int32_t ox = 220;         // X steps from the origin to the cardboard edge
    int32_t iz = 2;           // punch pulse of the fixed cycle, ms
    int32_t mz = 12;          // bound of each half of the stroke, ms
    int32_t pw = 0;           // share of each X step period held low, percent
    bool chopped = false;     // "PW" on, "Pw" off
    bool two_sensors = false; // "CP" on, "cp" off: no punch-down sensor, no disk
    // Ramps: the shortest µs per step along a ramp (the top speed; 0 or not below PX/PY: no
    // ramp) and the acceleration in steps/s² (0: no ramp), steps of the move's frame.
    int32_t hx = 0;
    int32_t hy = 0;
    int32_t kx = 0;
    int32_t ky = 0;
    // The streamed mode's settle time before a stroke, ms ("QT"; 0 after a reset): the stroke
    // drives the punch only once it has passed since the stroke began.
    int32_t settle_ms = 0;
    // "QW" on: a Y move is watched by the disk on the Y motor (the spare input), as an X move
    // by its own: a loss is answered "D", a stall stops it. Off after a reset.
    bool watch_y = false;
};

enum class Kind : uint8_t { MoveX, MoveY, PunchAuto, PunchFixed, Origin };

struct Command {
    Kind kind = Kind::MoveX;
    bool half = false; // half steps ("m" frames, "oR")
    int32_t steps = 0; // signed: the sign is the direction
};

enum class Outcome : uint8_t { Done, NotAtRest, CycleFailed, StepLoss };

// Limits and timings.
constexpr uint32_t min_period_us = 100;
constexpr uint32_t max_period_us = 10000000;
constexpr uint32_t min_pulse_us = 15;    // a step pulse is never shorter, nor its low part
constexpr uint32_t enable_setup_us = 20; // drivers enabled this long before the direction
constexpr uint32_t dir_setup_us = 20;    // direction set this long before the first step
constexpr uint32_t poll_us = 125;        // punch sensors are read this often during a stroke
// An origin search turning works out its next train (a few divisions): the direction is set
// this long after, never in a chain of edges the interrupt waits for.
constexpr uint32_t turn_us = 100;
constexpr uint8_t punch_readings = 4; // ... and believed after this many equal readings
constexpr uint8_t trailing_readings = readings_to_believe; // after a move, for its last edge
constexpr int32_t max_punch_ms = 60000;
// The widest machine: an origin search that travels this far (half steps) without finding the
// origin gives up.
constexpr int32_t origin_travel_limit = 20000;
constexpr uint32_t origin_not_found = 99999;   // the value of a failed origin search
constexpr uint32_t max_acceleration = 2000000; // steps/s²; more is taken as this

// The ramp of one axis for the parameters in force: the start period, the top period, and the
// number of speed indexes from the one to the other.
class Ramp {
public:
    void plan(uint32_t start_period, int32_t top_period, int32_t acceleration);
    uint16_t top_index() const { return top_index_; }
    // The period of speed index k (0: the start period), never shorter than the top period.
    uint32_t period(uint16_t k) const;

private:
    uint32_t start_ = 0;
    uint32_t top_ = 0;
    uint32_t w0_ = 0;   // (4e6 / start)^2: the start speed squared, in quarter steps per second
    uint32_t step_ = 0; // what each index adds to it: 32 a
    uint16_t top_index_ = 0;
};

class Motion {
public:
    // Prepares `c` with the parameters in force; `inputs` are the believed sensor levels now.
    // True when the command runs: write edge() at once, then call step(). False when it is
    // already over (punch not at rest, nothing to do): outcome() says how, edge() is safe.
    bool start(const Command& c, const Params& p, uint8_t inputs);
    // edge() was just written; `inputs` read right after. Returns the delay to the next edge in
    // µs, or 0 when the command is over (write edge() at once).
    uint32_t step(uint8_t inputs);
    // Stops the command: a ramped pulse train along its ramp (it then ends as any command does,
    // step() returning 0, with the pulses it made), anything else at once. True when it is over
    // now: edge() then holds the safe outputs to write.
    bool stop();

    bool busy() const { return phase_ != Phase::Idle; }
    uint8_t edge() const { return edge_; }
    // The output bits the command started last drives (out_enable apart): two planners that
    // run at once (an advance beside a head's move) each write only their own.
    uint8_t owned() const { return owned_; }
    // A stroke answered "A" saw the punch back at rest (see rest_seen_).
    bool rest_seen() const { return rest_seen_; }
    Outcome outcome() const { return outcome_; }
    // The value of a step loss, in the frame's units; for a Y move, the steps it made.
    uint32_t value() const { return value_; }

    // The X position in half steps from the origin, valid once an origin search succeeded.
    int32_t position() const { return position_; }
    bool position_known() const { return known_; }

private:
    enum class Phase : uint8_t {
        Idle,
        Enable,
        Direction,
        Rise,
        Fall,
        Trail,
        Settle,
        Drive,
        Release
    };
    enum class Stage : uint8_t { Move, Leave, Seek, Offset };
    enum class After : uint8_t { Pulse, Trail, Turn, Stop };

    void begin_train(bool forward, int32_t count, bool ramped);
    void set_period(uint32_t period, uint32_t high);
    void plan_next();
    uint32_t high_of(uint32_t period) const;
    void decide();
    void read_sensors(uint8_t reading);
    uint32_t after_fall();
    uint32_t train_over();
    void turn();
    uint32_t drive(uint8_t inputs);
    uint32_t release(uint8_t inputs);
    void read_punch(uint8_t inputs);
    uint32_t finish(Outcome o, uint32_t value);
    uint8_t safe() const;
    int32_t moved_units() const { return made_ * unit_; }

    // The members a pulse train uses come first: the chip reaches the first 64 bytes of an
    // object at one instruction a field, and the edges the interrupt waits for allow only a
    // few µs of computing.
    Phase phase_ = Phase::Idle;
    Stage stage_ = Stage::Move;
    uint8_t edge_ = 0;
    uint8_t owned_ = 0;

    // The pulse train in progress.
    bool x_axis_ = true;
    uint8_t step_bit_ = out_x_step;
    uint8_t dir_bit_ = out_x_dir;
    uint8_t unit_ = 2; // half steps per pulse
    bool forward_ = true;
    int32_t remaining_ = 0; // pulses still to start
    int32_t made_ = 0;      // pulses made in this train
    uint32_t period_ = 0;
    uint32_t high_ = 0;
    bool decide_at_rise_ = false; // the longer part of the period follows the rise
    uint8_t reading_ = 0;         // the inputs read as the pulse began
    After after_ = After::Pulse;
    uint8_t trail_ = 0;
    bool coming_ = false;    // the next pulse's period differs from the one in force
    uint16_t top_index_ = 0; // of this train: 0 when it does not ramp

    // Sensors read along the train.
    bool watch_disk_ = false;
    uint8_t disk_bit_ = in_rotary;
    DiskWatch* disk_ = &disk_x_; // the disk of the train's axis
    Believed origin_;
    int32_t travel_ = 0; // origin search: half steps from the start, plus positive

    // The ramp: the next pulse's period and high part, worked out in the longer part of this
    // one.
    uint16_t speed_index_ = 0;
    uint32_t coming_period_ = 0;
    uint32_t coming_high_ = 0;
    Ramp ramp_;

    // Each motor's disk keeps its own place between moves.
    DiskWatch disk_x_;
    DiskWatch disk_y_;

    Command cmd_;
    Params params_;
    Outcome outcome_ = Outcome::Done;
    uint32_t value_ = 0;
    int32_t overshoot_ = 0;
    uint32_t slip_ = 0;
    int32_t cut_ = 0; // pulses of the train left out by a stop along its ramp

    // Punch stroke.
    uint32_t elapsed_us_ = 0;
    uint32_t limit_us_ = 0;
    Believed up_;
    Believed down_;
    bool left_rest_ = false;
    bool reached_bottom_ = false;

    int32_t position_ = 0;
    bool known_ = false;
    // A stroke answered "A" saw the punch back at rest; the main loop's slower filter of the
    // sensors may not say so yet when the next command starts at once (streamed commands).
    // Until it does, or another stroke starts, the punch counts as at rest.
    bool rest_seen_ = false;
};

} // namespace fw
