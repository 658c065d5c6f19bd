#include "machine_model.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace grivo::avr {

namespace {
// A train is over once no pulse came for three of its periods (50 ms for a single pulse).
constexpr double single_pulse_gap_us = 50000;
} // namespace

void MachineModel::pin(Pin p, bool level, double t) {
    punch_to(t);
    switch (p) {
    case Pin::XDir:
        x_dir_ = level;
        break;
    case Pin::XHalf:
        x_half_ = level;
        break;
    case Pin::YDir:
        y_dir_ = level;
        break;
    case Pin::XStep:
    case Pin::YStep: {
        const char axis = p == Pin::XStep ? 'X' : 'Y';
        if (level) {
            rise(axis, axis == 'X' ? x_dir_ : y_dir_, t);
        } else if (train_.open && train_.high && train_.axis == axis) {
            train_.high_sum += t - train_.last_rise;
            train_.high = false;
        }
        break;
    }
    case Pin::Punch:
        if (level && !driven_) {
            ++strokes_;
            close_train();
        }
        driven_ = level;
        break;
    }
}

void MachineModel::rise(char axis, bool forward, double t) {
    if (train_.open && (train_.axis != axis || train_.forward != forward ||
                        (axis == 'X' && train_.half != x_half_)))
        close_train();
    if (!train_.open) {
        train_ = Train{};
        train_.open = true;
        train_.axis = axis;
        train_.forward = forward;
        train_.half = axis == 'X' && x_half_;
        train_.first_rise = t;
    }
    ++train_.count;
    train_.last_rise = t;
    train_.high = true;

    if (axis == 'Y') {
        y_ += forward ? 1 : -1;
        return;
    }
    if (drop_ > 0) { // the motor stalls: neither the head nor the disk moves
        --drop_;
        return;
    }
    rotary_ = !rotary_;
    if (slip_ > 0) { // the motor turns, the belt slips: the head stays
        --slip_;
        return;
    }
    x_ += forward ? 1 : -1;
}

void MachineModel::x_move_frame() {
    ++x_frames_;
    if (x_frames_ == faults_.perte_k) drop_ = faults_.perte_v;
    if (x_frames_ == faults_.glissement_k) slip_ = faults_.glissement_v;
}

void MachineModel::advance(double t) {
    punch_to(t);
    if (!train_.open) return;
    const double period =
        train_.count > 1 ? (train_.last_rise - train_.first_rise) / double(train_.count - 1) : 0;
    const double gap = train_.count > 1 ? 3 * period : single_pulse_gap_us;
    if (!train_.high && t - train_.last_rise > gap) close_train();
}

void MachineModel::punch_to(double t) {
    const double dt = t - z_time_;
    if (dt <= 0) return;
    z_time_ = t;
    if (driven_) {
        const bool was_up = z_ < stroke_us;
        z_ = std::min(stroke_us, z_ + dt);
        if (was_up && z_ >= stroke_us) {
            holes_.push_back({x_, y_});
            if (strokes_ == faults_.poincon_bloque) stuck_ = true;
        }
    } else if (!stuck_) {
        z_ = std::max(0.0, z_ - dt);
    }
}

std::uint8_t MachineModel::inputs() const {
    std::uint8_t in = 0;
    if (z_ >= stroke_us) in |= 1 << 0;
    if (z_ <= rest_zone_us) in |= 1 << 1;
    if (x_ > 0) in |= 1 << 2;
    if (rotary_) in |= 1 << 3;
    return in;
}

void MachineModel::close_train() {
    if (!train_.open) return;
    const Train t = train_;
    train_ = Train{};
    const double period = t.count > 1 ? (t.last_rise - t.first_rise) / double(t.count - 1) : 0;
    const long long finished = t.high ? t.count - 1 : t.count; // a pulse still high: no width
    const double high = finished > 0 ? t.high_sum / double(finished) : 0;
    char line[96];
    std::snprintf(line, sizeof line, "%c %lld %.1f %.1f %s", t.axis, t.forward ? t.count : -t.count,
                  period, high, t.half ? "demi" : "plein");
    trains_.push_back(line);
}

std::vector<ModelHole> MachineModel::take_holes() {
    return std::exchange(holes_, {});
}

std::vector<std::string> MachineModel::take_trains() {
    return std::exchange(trains_, {});
}

} // namespace grivo::avr
