#pragma once
// Sensor readings the controller believes: a level only once it has been read the same several
// times in a row (a glitch near the solenoid or a bouncing edge is never taken for a change), and
// the disk on the X motor, whose edges show how far the motor really turned.
// Plain C++ without the standard library, for avr-g++ and g++ alike.

#include <stdint.h>

namespace fw {

// Readings of one level in a row before it is believed.
constexpr uint8_t readings_to_believe = 3;

// One input read again and again: its believed level changes once the other level has been read
// `needed` times in a row. `first` is where the change began: the position given with the first
// of those readings.
class Believed {
public:
    void reset(bool level) {
        level_ = level;
        count_ = 0;
    }
    // True when this reading makes the other level believed.
    bool read(bool raw, int32_t where, uint8_t needed = readings_to_believe) {
        if (raw == level_) {
            count_ = 0;
            return false;
        }
        if (count_ == 0) first_ = where;
        if (++count_ < needed) return false;
        level_ = raw;
        count_ = 0;
        return true;
    }
    // A change half seen is forgotten.
    void forget() { count_ = 0; }
    bool level() const { return level_; }
    bool pending() const { return count_ > 0; }
    int32_t first() const { return first_; }

private:
    bool level_ = false;
    uint8_t count_ = 0;
    int32_t first_ = 0;
};

// The five inputs read at a steady pace (the main loop's view of the machine at rest): each bit
// believed after `Needed` equal readings in a row.
template <uint8_t Needed> class InputFilter {
public:
    explicit InputFilter(uint8_t initial = 0) : believed_(initial) {}
    void read(uint8_t raw) {
        for (uint8_t bit = 0; bit < 5; ++bit) {
            const uint8_t mask = static_cast<uint8_t>(1u << bit);
            if ((raw & mask) == (believed_ & mask)) {
                count_[bit] = 0;
            } else if (++count_[bit] >= Needed) {
                believed_ ^= mask;
                count_[bit] = 0;
            }
        }
    }
    uint8_t believed() const { return believed_; }

private:
    uint8_t believed_;
    uint8_t count_[5] = {0, 0, 0, 0, 0};
};

// The disk on the X motor: `disk_edges_per_turn` level changes per motor turn of
// `motor_steps_per_turn` full steps, so one edge every `disk_units` half steps (a full-step
// pulse turns the motor two half steps, a half-step pulse one). An edge lies between two places
// of the motor, so it shows at the step that reaches the place beyond it, whichever way the
// motor turns. The watch follows the motor's turning in half steps past the last edge
// believed, compares each edge with where the motor should have been, and counts the half
// steps the motor did not make (an edge late) or made beyond its pulses (an edge early: a
// run-on). It counts in 32 bits: no move a frame can ask for wraps it.
constexpr int16_t motor_steps_per_turn = 200;
constexpr int16_t disk_edges_per_turn = 50;
constexpr int16_t disk_units = 2 * motor_steps_per_turn / disk_edges_per_turn;
static_assert(disk_units >= 2 * readings_to_believe,
              "an edge must last the readings that believe it, also in full steps");
// Half steps without an edge after which the motor is taken as stalled.
constexpr int16_t stall_units = 3 * disk_units;

class DiskWatch {
public:
    // A move starts: `forward` its direction, `level` the disk read now, `unit` the half steps
    // of one pulse (1 or 2). Turning back, the next edge is the one just passed.
    void begin(bool forward, bool level, uint8_t unit);
    // A reading before the next pulse.
    void read(bool level);
    // One more pulse made.
    void pulse() { since_ += unit_; }
    // The move is over (its last readings taken): an edge that should have come and did not is
    // a loss too.
    void end();

    bool edge_pending() const { return level_.pending(); }
    // No edge for stall_units half steps, and none being believed.
    bool stalled() const { return since_ >= stall_units && !level_.pending(); }
    // Half steps the motor made beyond its pulses in this move (a run-on), less those it did
    // not make (a stall, a loss): negative when it fell behind.
    int32_t error() const { return error_; }

private:
    Believed level_;
    bool started_ = false;
    bool known_ = false; // an edge was believed since power-on: the motor's place is known
    bool forward_ = true;
    uint8_t unit_ = 2;
    int32_t since_ = 0; // half steps made past the place that showed the last edge, this way
    int32_t error_ = 0;
    // The move in progress: since_ at the end of the move before and at this one's start, and
    // whether it turned back.
    int32_t before_ = 0;
    int32_t start_ = 0;
    bool turned_ = false;
};

} // namespace fw
