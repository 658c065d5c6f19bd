#include "sensors.h"

namespace fw {

void DiskWatch::begin(bool forward, bool level, uint8_t unit) {
    if (!started_) {
        level_.reset(level);
        started_ = true;
        since_ = 0;
    } else if (forward != forward_) {
        // Back the other way: the edge passed last is the next one. It lies half a step before
        // the first place that showed it, so the motor meets it one half step further back.
        level_.forget();
        if (known_ && since_ < disk_units)
            since_ = static_cast<int16_t>(disk_units - 1 - since_);
        else
            since_ = 0;
    }
    forward_ = forward;
    unit_ = unit;
    lost_ = 0;
}

void DiskWatch::read(bool level) {
    if (!level_.read(level, since_)) return;
    // The edge came `at` half steps after the one before (or after the start of the move while
    // the motor's place is not known): later than one edge apart, the motor missed the rest.
    const int16_t at = static_cast<int16_t>(level_.first());
    const int16_t tolerance = unit_;
    if (at > disk_units + tolerance) {
        lost_ += at - disk_units;
        since_ = static_cast<int16_t>(since_ - at);
    } else if (known_ && at >= disk_units - tolerance) {
        since_ =
            static_cast<int16_t>(since_ - disk_units); // on time: the motor is where it was said
    } else {
        since_ = static_cast<int16_t>(since_ - at);
    }
    known_ = true;
}

void DiskWatch::end() {
    if (since_ <= disk_units + unit_) return;
    // No edge for more than an edge apart: the motor turned less than one edge since the last.
    lost_ += since_ - disk_units;
    since_ = 0;
    known_ = false;
}

} // namespace fw
