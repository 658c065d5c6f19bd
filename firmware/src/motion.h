#pragma once
// The motion planner: one machine command at a time (X move, Y move, punch stroke, origin
// search), run as a state machine of timed edges. The timer interrupt calls step() when the
// delay it returned last has passed; step() changes the outputs and returns the next delay.
// Pure logic: inputs and outputs are bit masks, time is the sum of the delays returned.
//
// Outputs, inputs and their levels are described in firmware/README.md (pin table).

#include <stdint.h>

namespace fw {

// Output bits.
enum : uint8_t {
    out_x_step = 1 << 0,
    out_x_dir = 1 << 1,  // high: towards plus
    out_x_half = 1 << 2, // high: the X driver runs half steps
    out_y_step = 1 << 3,
    out_y_dir = 1 << 4, // high: the cardboard moves forward
    out_punch = 1 << 5, // high: the punch is driven down
};

// Input bits, high = the sensor is uncovered ("O" in a sensor report).
enum : uint8_t {
    in_punch_down = 1 << 0, // high when the punch is at the bottom of its stroke
    in_punch_up = 1 << 1,   // high when the punch is up, at rest
    in_linear = 1 << 2,     // the X origin sensor: low when the head is at the origin
    in_rotary = 1 << 3,     // X motor disk: changes level at every step the motor makes
    in_aux = 1 << 4,        // spare, only reported
    inputs_mask = 0x1F,
};

struct Params {
    int32_t px = 5000;        // µs per X step
    int32_t py = 7500;        // µs per Y step
    int32_t ox = 0;           // X steps from the origin to the cardboard edge
    int32_t iz = 2;           // punch pulse of the fixed cycle, ms
    int32_t mz = 12;          // bound of each half of the stroke, ms
    int32_t pw = 0;           // share of each X step period held low, percent
    bool chopped = false;     // "PW" on, "Pw" off
    bool two_sensors = false; // "CP" on, "cp" off: no punch-down sensor, no rotary sensor
};

enum class Kind : uint8_t { MoveX, MoveY, PunchAuto, PunchFixed, Origin };

struct Command {
    Kind kind = Kind::MoveX;
    bool half = false; // half steps ("m" frames, "oR")
    int32_t steps = 0; // signed: the sign is the direction
};

enum class Outcome : uint8_t { Done, NotAtRest, CycleFailed, StepLoss };

// Limits applied to the parameters.
constexpr uint32_t min_period_us = 100;
constexpr uint32_t max_period_us = 10000000;
constexpr uint32_t min_pulse_us = 10;
constexpr uint32_t dir_setup_us = 20;
constexpr uint32_t poll_us = 100; // punch sensors are read this often
constexpr int32_t max_punch_ms = 60000;
constexpr int32_t origin_travel_limit = 60000; // steps searched before giving up
constexpr uint32_t origin_not_found = 99999;   // the value of a failed origin search

class Motion {
public:
    // Starts `c` with the parameters in force and the inputs read now. Returns the delay to
    // the first edge in µs, or 0 when the command is already over (punch not at rest).
    uint32_t start(const Command& c, const Params& p, uint8_t inputs);
    // Runs the edge that is due; returns the delay to the next one, 0 when the command is over.
    uint32_t step(uint8_t inputs);
    // Stops at once where it is: step output low, punch released.
    void cancel(uint8_t inputs);

    bool busy() const { return phase_ != Phase::Idle; }
    uint8_t outputs() const { return outputs_; }
    Outcome outcome() const { return outcome_; }
    uint32_t value() const { return value_; } // steps lost (StepLoss)

    // X position in steps from the origin, valid once an origin search succeeded.
    int32_t position() const { return position_; }
    bool position_known() const { return known_; }

private:
    enum class Phase : uint8_t { Idle, Setup, Rise, Fall, Drive, Release };
    enum class Stage : uint8_t { Move, Leave, Seek, Offset };

    void begin_train(uint8_t step_bit, uint8_t dir_bit, bool forward, int32_t count,
                     uint32_t period, uint32_t high);
    uint32_t rise(uint8_t inputs);
    uint32_t fall();
    uint32_t train_over(uint8_t inputs);
    uint32_t drive(uint8_t inputs);
    uint32_t release(uint8_t inputs);
    uint32_t finish(Outcome o, uint32_t value);
    void count_rotary(uint8_t inputs);
    void begin_offset();

    Phase phase_ = Phase::Idle;
    Stage stage_ = Stage::Move;
    Command cmd_;
    Params params_;
    uint8_t outputs_ = 0;
    Outcome outcome_ = Outcome::Done;
    uint32_t value_ = 0;

    // The pulse train in progress.
    uint8_t step_bit_ = 0;
    bool forward_ = true;
    int32_t remaining_ = 0;
    int32_t pulses_ = 0; // pulses made in this train
    uint32_t period_ = 0;
    uint32_t high_ = 0;
    bool watch_rotary_ = false;
    bool rotary_level_ = false;
    int32_t rotary_changes_ = 0;

    // Origin search: net steps since the start (plus positive) until the sensor closed.
    int32_t travel_ = 0;

    // Punch stroke.
    uint32_t elapsed_us_ = 0;
    uint32_t limit_us_ = 0;
    bool seen_down_ = false;

    int32_t position_ = 0;
    bool known_ = false;
};

} // namespace fw
