#include "motion.h"

namespace fw {

namespace {

constexpr uint32_t soon_us = 4; // the next edge as soon as the timer can give it

uint32_t clamp_u(int32_t v, uint32_t lo, uint32_t hi) {
    if (v < 0 || static_cast<uint32_t>(v) < lo) return lo;
    if (static_cast<uint32_t>(v) > hi) return hi;
    return static_cast<uint32_t>(v);
}

uint32_t magnitude(int32_t v) {
    return v < 0 ? static_cast<uint32_t>(-(v + 1)) + 1u : static_cast<uint32_t>(v);
}

uint32_t punch_us(int32_t ms) {
    return clamp_u(ms, 0, max_punch_ms) * 1000u;
}

// The largest r with r * r <= n.
uint16_t square_root(uint32_t n) {
    uint32_t root = 0;
    uint32_t bit = 1ul << 30;
    while (bit > n)
        bit >>= 2;
    while (bit) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return static_cast<uint16_t>(root);
}

// Speeds are worked in quarter steps per second, so that their squares fit 32 bits down to the
// shortest period: 4e6 / 100 µs = 40,000, squared 1.6e9.
constexpr uint32_t quarter_us = 4000000;

uint32_t squared_speed(uint32_t period) {
    const uint32_t v = quarter_us / period;
    return v * v;
}

} // namespace

void Ramp::plan(uint32_t start_period, int32_t top_period, int32_t acceleration) {
    start_ = start_period;
    top_index_ = 0;
    if (top_period <= 0 || acceleration <= 0) return;
    top_ = clamp_u(top_period, min_period_us, max_period_us);
    if (top_ >= start_) return;
    w0_ = squared_speed(start_);
    step_ = 32u * clamp_u(acceleration, 1, max_acceleration);
    // The first index at or past the top speed: the plateau runs at the top itself, reached by
    // one step of acceleration at most.
    const uint32_t k = (squared_speed(top_) - w0_ + step_ - 1) / step_;
    top_index_ = static_cast<uint16_t>(k > 0xFFFF ? 0xFFFF : k);
}

uint32_t Ramp::period(uint16_t k) const {
    if (k == 0) return start_;
    const uint16_t v = square_root(w0_ + step_ * k); // k <= top_index_: within the top speed
    uint32_t p = v ? quarter_us / v : start_;
    if (p < top_) p = top_;
    if (p > start_) p = start_;
    return p;
}

// The high part of a step pulse: half the period, or with chopped X pulses the share that is not
// held low; never shorter than min_pulse_us, nor so long that less than that is left low.
uint32_t Motion::high_of(uint32_t period) const {
    uint32_t high = period / 2;
    if (x_axis_ && params_.chopped) high = period * (100 - clamp_u(params_.pw, 0, 100)) / 100;
    if (high < min_pulse_us) high = min_pulse_us;
    if (high > period - min_pulse_us) high = period - min_pulse_us;
    return high;
}

uint8_t Motion::safe() const {
    return static_cast<uint8_t>(edge_ & ~(out_x_step | out_y_step | out_punch | out_enable));
}

bool Motion::start(const Command& c, const Params& p, uint8_t inputs) {
    cmd_ = c;
    params_ = p;
    const bool punch = c.kind == Kind::PunchAuto || c.kind == Kind::PunchFixed;
    owned_ = punch                   ? uint8_t(out_punch)
             : c.kind == Kind::MoveY ? uint8_t(out_y_step | out_y_dir)
                                     : uint8_t(out_x_step | out_x_dir | out_x_half);
    outcome_ = Outcome::Done;
    value_ = 0;
    slip_ = 0;
    edge_ = safe();
    const bool at_rest = (inputs & in_punch_up) || rest_seen_;
    if (inputs & in_punch_up) rest_seen_ = false; // the filter agrees: it is believed again
    if (!at_rest) {
        outcome_ = Outcome::NotAtRest;
        return false;
    }
    if (punch) {
        const bool automatic = c.kind == Kind::PunchAuto && !p.two_sensors;
        limit_us_ = punch_us(automatic ? p.mz : p.iz);
        if (limit_us_ == 0) { // a pulse of no length: the punch never moves, no hole
            outcome_ = Outcome::CycleFailed;
            return false;
        }
        rest_seen_ = false;
        up_.reset(true);
        down_.reset(inputs & in_punch_down);
        left_rest_ = false;
        reached_bottom_ = false;
        elapsed_us_ = 0;
        const uint32_t settle = punch_us(p.settle_ms);
        if (settle) { // the outputs as they are; the punch driven once the head has settled
            limit_us_ = settle;
            phase_ = Phase::Settle;
            return true;
        }
        edge_ |= out_punch;
        phase_ = Phase::Drive;
        return true;
    }

    x_axis_ = c.kind != Kind::MoveY;
    step_bit_ = x_axis_ ? out_x_step : out_y_step;
    dir_bit_ = x_axis_ ? out_x_dir : out_y_dir;
    unit_ = x_axis_ && c.half ? 1 : 2;
    ramp_.plan(clamp_u(x_axis_ ? p.px : p.py, min_period_us, max_period_us), x_axis_ ? p.hx : p.hy,
               x_axis_ ? p.kx : p.ky);
    // The X disk unless two sensors are in force; the Y disk (on the spare input) only when the
    // host asked for its watch ("QW").
    watch_disk_ = x_axis_ ? !p.two_sensors : p.watch_y;
    disk_ = x_axis_ ? &disk_x_ : &disk_y_;
    disk_bit_ = x_axis_ ? in_rotary : in_aux;
    stage_ = Stage::Move;
    if (c.kind == Kind::Origin) {
        travel_ = 0;
        const bool open = inputs & in_linear; // low at the origin
        origin_.reset(open);
        stage_ = open ? Stage::Seek : Stage::Leave;
        begin_train(!open, origin_travel_limit / unit_, false);
    } else {
        begin_train(c.steps >= 0, static_cast<int32_t>(magnitude(c.steps)), true);
    }
    if (watch_disk_) disk_->begin(forward_, inputs & disk_bit_, unit_);
    // The drivers first; the direction once they have taken it, the first step after that.
    edge_ |= out_enable;
    phase_ = Phase::Enable;
    return true;
}

// A train of `count` pulses; `ramped` when its length is known, so that it can slow down in
// time for its end.
void Motion::begin_train(bool forward, int32_t count, bool ramped) {
    forward_ = forward;
    remaining_ = count;
    made_ = 0;
    cut_ = 0;
    top_index_ = ramped ? ramp_.top_index() : 0;
    speed_index_ = 0;
    const uint32_t start = ramp_.period(0);
    set_period(start, high_of(start));
    coming_ = false;
}

void Motion::set_period(uint32_t period, uint32_t high) {
    period_ = period;
    high_ = high;
    decide_at_rise_ = high_ > period_ - high_;
}

// In the longer part of a pulse (where the sensors are decided too, so that no edge the
// interrupt waits for comes after it): the period of the next pulse, of speed index
// min(i, n - 2 - i, K) for that pulse i. It changes by one at most: one square root and one
// division. The fall of this pulse makes it the period in force.
void Motion::plan_next() {
    const int32_t made = made_ + 1; // this pulse counted
    int32_t k = remaining_ - 2;     // pulses left after the next one, less one
    if (made < k) k = made;
    if (k > top_index_) k = top_index_;
    if (k < 0) k = 0;
    if (static_cast<uint16_t>(k) == speed_index_) return;
    speed_index_ = static_cast<uint16_t>(k);
    coming_period_ = ramp_.period(speed_index_);
    coming_high_ = high_of(coming_period_);
    coming_ = true;
}

uint32_t Motion::step(uint8_t inputs) {
    switch (phase_) {
    case Phase::Idle:
        return 0;
    case Phase::Enable:
    case Phase::Direction: {
        // Enabled: now the direction. Direction set: now the first pulse.
        const bool enabling = phase_ == Phase::Enable;
        if (enabling) {
            uint8_t e = static_cast<uint8_t>(edge_ & ~dir_bit_);
            if (forward_) e |= dir_bit_;
            if (x_axis_) {
                e = static_cast<uint8_t>(e & ~out_x_half);
                if (unit_ == 1) e |= out_x_half;
            }
            edge_ = e;
            phase_ = Phase::Direction;
            return enable_setup_us;
        }
        if (remaining_ == 0) return train_over();
        edge_ |= step_bit_;
        phase_ = Phase::Rise;
        return dir_setup_us;
    }
    case Phase::Rise:
        // A pulse has begun; its inputs show the machine after the pulse before.
        reading_ = inputs;
        --remaining_;
        edge_ = static_cast<uint8_t>(edge_ & ~step_bit_);
        phase_ = Phase::Fall;
        if (decide_at_rise_) {
            decide();
            if (top_index_) plan_next();
        }
        return high_;
    case Phase::Fall:
        if (!decide_at_rise_) {
            decide();
            if (top_index_) plan_next();
        }
        ++made_;
        if (watch_disk_) disk_->pulse();
        if (stage_ == Stage::Leave || stage_ == Stage::Seek) travel_ += forward_ ? unit_ : -unit_;
        return after_fall();
    case Phase::Trail:
        if (watch_disk_) {
            disk_->read(inputs & disk_bit_);
            if (disk_->edge_pending() && ++trail_ < trailing_readings) return period_;
        }
        if (after_ != After::Turn) return train_over();
        phase_ = Phase::Direction;
        turn();
        return turn_us;
    case Phase::Settle: {
        // The punch is driven once the settle time has passed; the stroke's bound counts from
        // then.
        const uint32_t settle = limit_us_;
        const bool automatic = cmd_.kind == Kind::PunchAuto && !params_.two_sensors;
        limit_us_ = punch_us(automatic ? params_.mz : params_.iz);
        edge_ |= out_punch;
        phase_ = Phase::Drive;
        return settle;
    }
    case Phase::Drive:
        return drive(inputs);
    case Phase::Release:
        return release(inputs);
    }
    return 0;
}

// Once a pulse, in the longer part of its period: the sensors read as it began, and what comes
// after it.
void Motion::decide() {
    after_ = After::Pulse;
    read_sensors(reading_);
    if (after_ == After::Pulse && remaining_ == 0) after_ = After::Trail;
}

void Motion::read_sensors(uint8_t reading) {
    if (watch_disk_) disk_->read(reading & disk_bit_);
    if (stage_ == Stage::Leave || stage_ == Stage::Seek) {
        const bool changed = origin_.read(reading & in_linear, travel_);
        // Off the sensor when leaving it, on it when seeking it.
        if (changed && origin_.level() == (stage_ == Stage::Leave)) {
            after_ = After::Turn;
            return;
        }
    }
    // The disk stopped turning: the head is against a stop (in a search, the sensor missed) or
    // the motor stalled. No more pulses: they would turn nothing.
    if (watch_disk_ && disk_->stalled()) after_ = After::Stop;
}

uint32_t Motion::after_fall() {
    const uint32_t low = period_ - high_;
    switch (after_) {
    case After::Pulse:
        if (coming_) {
            set_period(coming_period_, coming_high_);
            coming_ = false;
        }
        edge_ |= step_bit_;
        phase_ = Phase::Rise;
        return low;
    case After::Trail:
        // Over a period after its last pulse began, so that the next one never comes sooner;
        // the disk is read then, for the last edge.
        if (stage_ == Stage::Leave || stage_ == Stage::Seek) return train_over();
        trail_ = 0;
        phase_ = Phase::Trail;
        return low;
    case After::Turn:
        // The disk is read once more, its last edge believed, before the motor turns back.
        if (watch_disk_) {
            trail_ = 0;
            phase_ = Phase::Trail;
            return low;
        }
        phase_ = Phase::Direction;
        turn();
        return low;
    case After::Stop:
        return train_over();
    }
    return 0;
}

// The origin search changes stage: off the sensor, seek it; on it, go to the cardboard edge.
// Sets the direction of the new train as the next edge.
void Motion::turn() {
    if (stage_ == Stage::Leave) {
        stage_ = Stage::Seek;
        begin_train(false, origin_travel_limit / unit_, false);
    } else {
        // The sensor closed between the reading before and the first one that saw it closed:
        // the origin is where the head was at that reading. The head started `-first` from it.
        const int32_t origin = origin_.first();
        const int32_t start = -origin;
        if (known_ && start != position_) {
            const int32_t d = start > position_ ? start - position_ : position_ - start;
            slip_ = static_cast<uint32_t>(d);
        }
        const int32_t here = travel_ - origin; // where the head stands, from the origin
        const int32_t move = params_.ox * unit_ - here;
        stage_ = Stage::Offset;
        begin_train(move >= 0, static_cast<int32_t>(magnitude(move)) / unit_, true);
    }
    if (watch_disk_) disk_->begin(forward_, reading_ & disk_bit_, unit_);
    uint8_t e = static_cast<uint8_t>(edge_ & ~dir_bit_);
    if (forward_) e |= dir_bit_;
    edge_ = e;
}

// The train is over: all its pulses made, or those left not sent (the motor stalled, or the
// train was stopped). `made` is what the motor turned, in half steps: the pulses sent and what
// the disk says it made beyond them (negative when it fell behind); `short_by` what it did not
// make of the train asked, never more than the whole train.
uint32_t Motion::train_over() {
    int32_t error = 0;
    if (watch_disk_) {
        disk_->end();
        error = disk_->error();
    }
    const int32_t made = moved_units() + error;
    const int32_t whole = (made_ + remaining_ + cut_) * unit_;
    int32_t short_by = (remaining_ + cut_) * unit_ - error;
    if (short_by > whole) short_by = whole;
    const uint32_t off = magnitude(short_by);
    switch (stage_) {
    case Stage::Move: {
        // A Y advance without its disk watched answers the pulses it made (for "QY").
        if (!x_axis_ && !watch_disk_) return finish(Outcome::Done, static_cast<uint32_t>(made_));
        if (x_axis_) position_ += forward_ ? made : -made;
        const uint32_t value = off / unit_;
        return finish(value ? Outcome::StepLoss : Outcome::Done, value);
    }
    case Stage::Leave:
    case Stage::Seek:
        known_ = false;
        return finish(Outcome::StepLoss, origin_not_found);
    case Stage::Offset: {
        position_ = params_.ox * unit_ + (forward_ ? -short_by : short_by);
        known_ = true;
        const uint32_t value = (slip_ + off) / unit_;
        return finish(value ? Outcome::StepLoss : Outcome::Done, value);
    }
    }
    return finish(Outcome::Done, 0);
}

void Motion::read_punch(uint8_t inputs) {
    up_.read(inputs & in_punch_up, 0, punch_readings);
    if (!up_.level()) left_rest_ = true;
    if (params_.two_sensors) return;
    down_.read(inputs & in_punch_down, 0, punch_readings);
    if (down_.level()) reached_bottom_ = true;
}

// The punch is driven down: for the pulse of the fixed cycle, or in the automatic cycle until
// the bottom sensor is believed (at most MZ). The release is the next edge once due.
uint32_t Motion::drive(uint8_t inputs) {
    read_punch(inputs);
    const bool automatic = cmd_.kind == Kind::PunchAuto && !params_.two_sensors;
    uint32_t d;
    if (automatic && reached_bottom_) {
        d = soon_us;
    } else {
        d = limit_us_ - elapsed_us_;
        if (d > poll_us) d = poll_us;
        elapsed_us_ += d;
        if (elapsed_us_ < limit_us_) return d;
    }
    edge_ = safe();
    phase_ = Phase::Release;
    elapsed_us_ = 0;
    limit_us_ = punch_us(params_.mz);
    return d;
}

// Released: the punch must have left its rest, come back to it within MZ and, on a machine with
// the bottom sensor, have reached the bottom. Only then was a hole made.
uint32_t Motion::release(uint8_t inputs) {
    read_punch(inputs);
    if (left_rest_ && up_.level()) {
        const bool through = params_.two_sensors || reached_bottom_;
        rest_seen_ = through;
        return finish(through ? Outcome::Done : Outcome::CycleFailed, 0);
    }
    if (elapsed_us_ >= limit_us_) return finish(Outcome::CycleFailed, 0);
    uint32_t d = limit_us_ - elapsed_us_;
    if (d > poll_us) d = poll_us;
    elapsed_us_ += d;
    return d;
}

uint32_t Motion::finish(Outcome o, uint32_t value) {
    edge_ = safe();
    phase_ = Phase::Idle;
    outcome_ = o;
    value_ = value;
    return 0;
}

// A ramped train that has begun slows down along its ramp: it ends at the start speed, as
// its own end would, within the speed index it has reached and two pulses; cut at speed, the
// motor would run on past the last pulse. Anything else stops at once.
bool Motion::stop() {
    if (phase_ == Phase::Idle) return true;
    const bool pulsing = phase_ == Phase::Rise || phase_ == Phase::Fall;
    if (pulsing && top_index_ && made_ > 0) {
        const int32_t left = static_cast<int32_t>(speed_index_) + 2;
        if (remaining_ > left) {
            cut_ += remaining_ - left;
            remaining_ = left;
        }
        return false;
    }
    if (cmd_.kind == Kind::MoveX || cmd_.kind == Kind::MoveY) {
        // A pulse still high has made its step: the driver moves on the rising edge.
        const int32_t pulses = made_ + (phase_ == Phase::Fall ? 1 : 0);
        if (x_axis_) {
            const int32_t made = pulses * unit_ + (watch_disk_ ? disk_->error() : 0);
            position_ += forward_ ? made : -made;
        }
        value_ = static_cast<uint32_t>(pulses);
    } else if (cmd_.kind == Kind::Origin) {
        known_ = false; // stopped half-way: the origin is not where it was
    }
    edge_ = safe();
    phase_ = Phase::Idle;
    outcome_ = Outcome::Done;
    return true;
}

} // namespace fw
