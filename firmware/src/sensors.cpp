#include "sensors.h"

namespace fw {

void DiskWatch::begin(bool forward, bool level, uint8_t unit) {
    before_ = since_;
    turned_ = started_ && forward != forward_;
    if (!started_) {
        level_.reset(level);
        started_ = true;
        since_ = 0;
    } else if (turned_) {
        // Back the other way: the edge passed last is the next one. It lies half a step before
        // the first place that showed it, so the motor meets it one half step further back.
        level_.forget();
        if (known_ && since_ < disk_units)
            since_ = disk_units - 1 - since_;
        else
            since_ = 0;
    }
    start_ = since_;
    forward_ = forward;
    unit_ = unit;
    error_ = 0;
}

void DiskWatch::read(bool level) {
    if (!level_.read(level, since_)) return;
    // The edge came `at` half steps after the one before (or after the start of the move while
    // the motor's place is not known): later than one edge apart, the motor missed the rest;
    // sooner, it ran ahead of its pulses by the rest.
    const int32_t at = level_.first();
    const int32_t tolerance = unit_;
    if (known_ && turned_ && at == start_) {
        // Already there at the first reading, before the first pulse turned the motor back: the
        // motor ran on after the move before, the way that move went, at least to the edge
        // ahead of it; it now stands that much further back along this move.
        if (before_ < disk_units) error_ -= disk_units - before_;
        since_ = disk_units - 1 + (since_ - at);
    } else if (at > disk_units + tolerance) {
        error_ -= at - disk_units;
        since_ -= at;
    } else if (known_ && at >= disk_units - tolerance) {
        since_ -= disk_units; // on time: the motor is where it was said
    } else {
        if (known_) error_ += disk_units - at;
        since_ -= at;
    }
    known_ = true;
}

void DiskWatch::end() {
    if (since_ <= disk_units + unit_) return;
    // No edge for more than an edge apart: the motor turned less than one edge since the last.
    error_ -= since_ - disk_units;
    since_ = 0;
    known_ = false;
}

} // namespace fw
