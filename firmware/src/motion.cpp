#include "motion.h"

namespace fw {

namespace {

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

// The high part of a step pulse: half the period, or with chopped pulses the share that is
// not held low; never shorter than min_pulse_us, nor so long that no low time is left.
uint32_t high_time(uint32_t period, const Params& p, bool x_axis) {
    uint32_t high = period / 2;
    if (x_axis && p.chopped) high = period / 100 * (100 - clamp_u(p.pw, 0, 100));
    if (high < min_pulse_us) high = min_pulse_us;
    if (high > period - min_pulse_us) high = period - min_pulse_us;
    return high;
}

} // namespace

uint32_t Motion::start(const Command& c, const Params& p, uint8_t inputs) {
    cmd_ = c;
    params_ = p;
    outcome_ = Outcome::Done;
    value_ = 0;
    watch_rotary_ = false;
    outputs_ &= static_cast<uint8_t>(~(out_x_step | out_y_step | out_punch));
    if (!(inputs & in_punch_up)) return finish(Outcome::NotAtRest, 0);

    const uint32_t x_period = clamp_u(p.px, min_period_us, max_period_us);
    const uint32_t x_high = high_time(x_period, p, true);
    if (c.kind == Kind::MoveX || c.kind == Kind::Origin) {
        if (c.half)
            outputs_ |= out_x_half;
        else
            outputs_ &= static_cast<uint8_t>(~out_x_half);
    }
    switch (c.kind) {
    case Kind::MoveX:
        stage_ = Stage::Move;
        begin_train(out_x_step, out_x_dir, c.steps >= 0, static_cast<int32_t>(magnitude(c.steps)),
                    x_period, x_high);
        watch_rotary_ = !p.two_sensors;
        rotary_level_ = inputs & in_rotary;
        rotary_changes_ = 0;
        return dir_setup_us;
    case Kind::MoveY: {
        stage_ = Stage::Move;
        const uint32_t period = clamp_u(p.py, min_period_us, max_period_us);
        begin_train(out_y_step, out_y_dir, c.steps >= 0, static_cast<int32_t>(magnitude(c.steps)),
                    period, high_time(period, p, false));
        return dir_setup_us;
    }
    case Kind::Origin: {
        travel_ = 0;
        const bool at_origin = !(inputs & in_linear);
        stage_ = at_origin ? Stage::Leave : Stage::Seek;
        begin_train(out_x_step, out_x_dir, at_origin, origin_travel_limit, x_period, x_high);
        return dir_setup_us;
    }
    case Kind::PunchAuto:
    case Kind::PunchFixed:
        break;
    }
    const bool automatic = c.kind == Kind::PunchAuto && !p.two_sensors;
    seen_down_ = false;
    elapsed_us_ = 0;
    limit_us_ = punch_us(automatic ? p.mz : p.iz);
    if (limit_us_ > 0) outputs_ |= out_punch; // a pulse of no length is none
    phase_ = Phase::Drive;
    return drive(inputs);
}

uint32_t Motion::step(uint8_t inputs) {
    switch (phase_) {
    case Phase::Idle:
        return 0;
    case Phase::Setup:
    case Phase::Rise:
        return rise(inputs);
    case Phase::Fall:
        return fall();
    case Phase::Drive:
        return drive(inputs);
    case Phase::Release:
        return release(inputs);
    }
    return 0;
}

void Motion::cancel(uint8_t inputs) {
    if (phase_ == Phase::Idle) return;
    if (cmd_.kind == Kind::MoveX) {
        if (watch_rotary_) count_rotary(inputs);
        // A pulse still high has made its step: the motor moves on the rising edge.
        int32_t made = pulses_ + ((outputs_ & step_bit_) ? 1 : 0);
        if (watch_rotary_ && rotary_changes_ < made) made = rotary_changes_;
        position_ += forward_ ? made : -made;
    } else if (cmd_.kind == Kind::Origin) {
        known_ = false; // stopped half-way: the origin is not where it was
    }
    outputs_ &= static_cast<uint8_t>(~(out_x_step | out_y_step | out_punch));
    phase_ = Phase::Idle;
    outcome_ = Outcome::Done;
}

void Motion::begin_train(uint8_t step_bit, uint8_t dir_bit, bool forward, int32_t count,
                         uint32_t period, uint32_t high) {
    step_bit_ = step_bit;
    forward_ = forward;
    if (forward)
        outputs_ |= dir_bit;
    else
        outputs_ &= static_cast<uint8_t>(~dir_bit);
    remaining_ = count;
    pulses_ = 0;
    period_ = period;
    high_ = high;
    phase_ = Phase::Setup;
}

void Motion::count_rotary(uint8_t inputs) {
    const bool level = inputs & in_rotary;
    if (level != rotary_level_) {
        ++rotary_changes_;
        rotary_level_ = level;
    }
}

// Before each pulse (and once after the last one): the origin sensor ends the search stages,
// the rotary sensor shows whether the motor made the step before.
uint32_t Motion::rise(uint8_t inputs) {
    const bool at_origin = !(inputs & in_linear);
    if (stage_ == Stage::Leave && !at_origin) {
        stage_ = Stage::Seek;
        begin_train(out_x_step, out_x_dir, false, origin_travel_limit, period_, high_);
        return dir_setup_us;
    }
    if (stage_ == Stage::Seek && at_origin) {
        // The head stood at -travel_ steps from the origin; a known position that differs is
        // a loss the moves did not see.
        const int32_t found = -travel_;
        value_ = 0;
        if (known_ && found != position_) {
            const int32_t d = found > position_ ? found - position_ : position_ - found;
            value_ = static_cast<uint32_t>(d);
        }
        begin_offset();
        if (remaining_ == 0) return train_over(inputs);
        return dir_setup_us;
    }
    if (watch_rotary_) count_rotary(inputs);
    if (remaining_ == 0) return train_over(inputs);
    outputs_ |= step_bit_;
    phase_ = Phase::Fall;
    return high_;
}

uint32_t Motion::fall() {
    outputs_ &= static_cast<uint8_t>(~step_bit_);
    --remaining_;
    ++pulses_;
    if (stage_ == Stage::Leave || stage_ == Stage::Seek) travel_ += forward_ ? 1 : -1;
    phase_ = Phase::Rise;
    return period_ - high_;
}

void Motion::begin_offset() {
    stage_ = Stage::Offset;
    const int32_t ox = params_.ox;
    begin_train(out_x_step, out_x_dir, ox >= 0, static_cast<int32_t>(magnitude(ox)), period_,
                high_);
}

uint32_t Motion::train_over(uint8_t) {
    switch (stage_) {
    case Stage::Move: {
        if (step_bit_ != out_x_step) return finish(Outcome::Done, 0);
        int32_t made = pulses_;
        uint32_t lost = 0;
        if (watch_rotary_ && rotary_changes_ < pulses_) {
            lost = static_cast<uint32_t>(pulses_ - rotary_changes_);
            made = rotary_changes_;
        }
        position_ += forward_ ? made : -made;
        return finish(lost ? Outcome::StepLoss : Outcome::Done, lost);
    }
    case Stage::Leave:
    case Stage::Seek:
        known_ = false;
        return finish(Outcome::StepLoss, origin_not_found);
    case Stage::Offset:
        position_ = params_.ox;
        known_ = true;
        return finish(value_ ? Outcome::StepLoss : Outcome::Done, value_);
    }
    return finish(Outcome::Done, 0);
}

// The punch is driven down: for the pulse of the fixed cycle, or in the automatic cycle until
// the bottom sensor shows (at most MZ).
uint32_t Motion::drive(uint8_t inputs) {
    if (inputs & in_punch_down) seen_down_ = true;
    const bool automatic = cmd_.kind == Kind::PunchAuto && !params_.two_sensors;
    if ((automatic && seen_down_) || elapsed_us_ >= limit_us_) {
        outputs_ &= static_cast<uint8_t>(~out_punch);
        phase_ = Phase::Release;
        elapsed_us_ = 0;
        limit_us_ = punch_us(params_.mz);
        return release(inputs);
    }
    uint32_t d = limit_us_ - elapsed_us_;
    if (d > poll_us) d = poll_us;
    elapsed_us_ += d;
    return d;
}

// Released: the punch must come back to rest within MZ, having reached the bottom unless the
// machine has no bottom sensor.
uint32_t Motion::release(uint8_t inputs) {
    if (inputs & in_punch_down) seen_down_ = true;
    if (inputs & in_punch_up) {
        const bool through = params_.two_sensors || seen_down_;
        return finish(through ? Outcome::Done : Outcome::CycleFailed, 0);
    }
    if (elapsed_us_ >= limit_us_) return finish(Outcome::CycleFailed, 0);
    uint32_t d = limit_us_ - elapsed_us_;
    if (d > poll_us) d = poll_us;
    elapsed_us_ += d;
    return d;
}

uint32_t Motion::finish(Outcome o, uint32_t value) {
    outputs_ &= static_cast<uint8_t>(~(out_x_step | out_y_step | out_punch));
    phase_ = Phase::Idle;
    outcome_ = o;
    value_ = value;
    return 0;
}

} // namespace fw
