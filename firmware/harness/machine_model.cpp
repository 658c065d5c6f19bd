#include "machine_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace grivo::avr {

namespace {
// A train is over once no pulse came for three of its periods (50 ms for a single pulse).
constexpr double single_pulse_gap_us = 50000;
constexpr double never = std::numeric_limits<double>::max();
constexpr double rest_zone_share = 0.05; // the rest sensor sees the first 5 % of the stroke
constexpr int bounce_segments = 5;       // new, old, new, old, new: then settled
constexpr int run_on_half_steps = 8;     // one electrical cycle, four full steps

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    const std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + mid, v.end());
    if (v.size() % 2) return v[mid];
    const double upper = v[mid];
    return (*std::max_element(v.begin(), v.begin() + mid) + upper) / 2;
}

long long floor_div(long long a, long long b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
} // namespace

void Stepper::enable(bool on, double t) {
    if (on && !enabled_) enabled_at_ = t;
    if (!on) { // a driver switched off lets its motor stop (the caller took its run-on)
        moving_ = false;
        stalled_ = false;
    }
    enabled_ = on;
}

// The start rate, to one edge's jitter: a pulse that comes up to the jitter sooner than the
// start rate's is all one to a motor starting or stopping at that rate (the first pulse of a
// train comes a fraction of a µs late behind the interrupt that sets it, other interrupts
// delay an edge by a few µs).
double Stepper::start_limit(double length) const {
    const double step_s = length / o_->start_rate - o_->jitter_us * 1e-6;
    return step_s > 0 ? length / step_s : std::numeric_limits<double>::max();
}

// The next pulse, of the length of the one before, keeps the motor only while its rate is no
// less than the rotor's speed less what it can shed meanwhile: length / dt >= speed - A dt,
// that is dt up to the smaller root of A dt^2 - speed dt + length = 0, and the jitter. At or
// below the start rate the motor stops at once whenever the pulses stop.
double Stepper::deadline() const {
    const ModelOptions& o = *o_;
    // The scripted run-on comes once the pulses have paused for three of their periods (the
    // firmware's last readings of the move are over: only its next move can see it).
    if (moving_ && coast_ == Coast::Running) return last_rise_ + 3 * interval_us_ + o.jitter_us;
    if (!moving_ || rate_ <= start_limit(length_)) return std::numeric_limits<double>::max();
    double dt_s;
    if (o.acceleration <= 0) {
        dt_s = length_ / rate_;
    } else {
        const double disc = rate_ * rate_ - 4 * o.acceleration * length_;
        if (disc < 0) return std::numeric_limits<double>::max(); // it stops within one step
        dt_s = (rate_ - std::sqrt(disc)) / (2 * o.acceleration);
    }
    return last_rise_ + dt_s * 1e6 + o.jitter_us;
}

int Stepper::run_on(double t, bool released) {
    const bool coasting = moving_ && coast_ == Coast::Running;
    if (!coasting && (!moving_ || rate_ <= start_limit(length_))) return 0;
    if (!released && t <= deadline()) return 0;
    if (coasting) coast_ = Coast::Off;
    moving_ = false;
    stalled_ = true;
    return last_forward_ ? run_on_half_steps : -run_on_half_steps;
}

void Stepper::direction(bool forward, double t) {
    if (forward == forward_) return;
    forward_ = forward;
    dir_at_ = t;
}

int Stepper::pulse(double rise, double fall) {
    const ModelOptions& o = *o_;
    if (fall - rise < o.min_pulse_us) return 0;    // too short for the driver to see
    if (!enabled_ || enabled_at_ > rise) return 0; // a disabled driver takes no step
    // The driver takes a direction once enabled long enough, and needs it before the step.
    const double direction_ready = std::max(dir_at_, enabled_at_ + o.enable_setup_us);
    if (rise - direction_ready < o.dir_setup_us) return 0;

    const double length = half_ ? 0.5 : 1.0; // in full steps
    const double dt_s = (rise - last_rise_) * 1e-6;
    interval_us_ = rise - last_rise_;
    const double rate = length / dt_s;
    const bool same_way = forward_ == last_forward_;
    last_rise_ = rise;
    last_forward_ = forward_;
    // The rotor's speed after this pulse. At or below the start rate (to the jitter) it takes
    // the pulses' rate at once; above it, it changes by A dt at most, whatever the pulses do: a
    // pulse is followed if it comes no earlier (less the jitter) than the rotor, speeding up as
    // fast as it can, reaches it. (Too late a pulse is the run-on, seen before this one came.)
    double speed = rate;
    bool follows;
    if (rate <= start_limit(length) && (!moving_ || rate_ <= start_limit(length_))) {
        follows = true; // slow enough to start at: from rest, or out of a stall
    } else if (stalled_ || !moving_ || !same_way) {
        follows = false;
    } else {
        const double up = rate_ + o.acceleration * dt_s;
        speed = std::clamp(rate, rate_ - o.acceleration * dt_s, up);
        follows = speed <= o.top_rate && dt_s * 1e6 >= length / up * 1e6 - o.jitter_us;
    }
    if (!follows) {
        stalled_ = true;
        moving_ = false;
        return 0;
    }
    stalled_ = false;
    moving_ = true;
    if (coast_ == Coast::Armed) coast_ = Coast::Running;
    rate_ = speed;
    length_ = length;
    return (forward_ ? 1 : -1) * (half_ ? 1 : 2);
}

MachineModel::MachineModel(ModelFaults faults, ModelOptions options)
    : faults_(faults), o_(options), x_motor_(o_), y_motor_(o_) {
    // The motor stands half-way between two edges of its disk.
    angle_ = std::max(1, 2 * o_.steps_per_turn / std::max(1, o_.disk_edges)) / 2;
    y_angle_ = std::max(1, 2 * o_.steps_per_turn / std::max(1, o_.y_disk_edges)) / 2;
    update_sensors(0);
    for (Sensor& s : sensors_)
        s.changed = -1e18;
}

// The motors whose pulses stopped too suddenly run on: the head and its disk, or the
// cardboard, move on where the pulses left them.
// A pulse high now came in time if it rose in time.
void MachineModel::motors_to(double t, bool released) {
    x_turned_freely(x_motor_.run_on(x_rise_ >= 0 ? x_rise_ : t, released));
    y_turned(y_motor_.run_on(y_rise_ >= 0 ? y_rise_ : t, released));
}

// The Y motor turned `half_steps` (two a step): the cardboard in whole steps, the disk with it.
void MachineModel::y_turned(int half_steps) {
    y_ += half_steps / 2;
    y_angle_ += half_steps;
}

// The X motor turns `half_steps` by itself, as far as the end stops let it.
void MachineModel::x_turned_freely(int half_steps) {
    const int one = half_steps > 0 ? 1 : -1;
    for (int i = 0; i != half_steps; i += one) {
        const long long to = x_ + one;
        if (to < o_.x_min || to > o_.x_max) break;
        x_ = to;
        angle_ += one;
    }
}

void MachineModel::pin(Pin p, bool level, double t) {
    punch_to(t);
    motors_to(t, p == Pin::Enable && !level);
    switch (p) {
    case Pin::Enable:
        x_motor_.enable(level, t);
        y_motor_.enable(level, t);
        break;
    case Pin::XDir:
        x_motor_.direction(level, t);
        break;
    case Pin::XHalf:
        x_motor_.half(level);
        break;
    case Pin::YDir:
        y_motor_.direction(level, t);
        break;
    case Pin::XStep:
    case Pin::YStep: {
        const char axis = p == Pin::XStep ? 'X' : 'Y';
        if (level)
            rise(axis, (axis == 'X' ? x_motor_ : y_motor_).forward(), t);
        else
            fall(axis, t);
        break;
    }
    case Pin::Punch:
        if (level == driven_) break;
        switched_at_ = t;
        if (level) {
            ++strokes_;
            close_trains();
            driven_at_ = t;
            if (stroke_at_ < 0) stroke_at_ = t;
        }
        driven_ = level;
        break;
    }
    update_sensors(t);
}

void MachineModel::rise(char axis, bool forward, double t) {
    const bool half = axis == 'X' && x_motor_.half();
    Train& train = train_of(axis);
    if (train.open && (train.forward != forward || train.half != half)) close_train(train);
    if (!train.open) {
        train = Train{};
        train.open = true;
        train.axis = axis;
        train.forward = forward;
        train.half = half;
        train.first_rise = t;
    }
    if (train.count > 0) train.periods.push_back(t - train.last_rise);
    ++train.count;
    train.last_rise = t;
    train.high = true;
    (axis == 'X' ? x_rise_ : y_rise_) = t;
}

void MachineModel::fall(char axis, double t) {
    Train& train = train_of(axis);
    if (train.open && train.high) {
        train.high_sum += t - train.last_rise;
        train.highs.push_back(t - train.last_rise);
        train.high = false;
    }
    double& rise_at = axis == 'X' ? x_rise_ : y_rise_;
    if (rise_at < 0) return;
    const double rose = rise_at;
    rise_at = -1;
    // The driver stepped on the rising edge, if the pulse was one it takes.
    if (axis == 'Y') {
        const int d = y_motor_.pulse(rose, t);
        if (d) y_turned(d > 0 ? 2 : -2);
        set_sensor(4, y_disk_level(), rose);
        return;
    }
    x_turned(x_motor_.pulse(rose, t));
    // The motor moved on the rising edge: the origin sensor and the disk changed then.
    set_sensor(2, x_ > 0 || faults_.origine_hors_service, rose);
    set_sensor(3, disk_level(), rose);
}

void MachineModel::x_turned(int d) {
    if (d == 0) return;
    if (drop_ > 0) { // the motor stalls: neither the head nor the disk moves
        --drop_;
        return;
    }
    if (slip_ > 0) { // the motor turns, the belt slips: the head stays
        --slip_;
        angle_ += d;
        return;
    }
    const long long to = x_ + d;
    if (to < o_.x_min || to > o_.x_max) return; // against an end stop: the motor cannot turn
    x_ = to;
    angle_ += d;
}

void MachineModel::x_move_frame() {
    ++x_frames_;
    if (x_frames_ == faults_.perte_k) drop_ = faults_.perte_v;
    if (x_frames_ == faults_.glissement_k) slip_ = faults_.glissement_v;
    if (x_frames_ == faults_.emballement) x_motor_.coast_at_the_end();
}

void MachineModel::advance(double t) {
    punch_to(t);
    motors_to(t);
    for (Train* train : {&x_train_, &y_train_}) {
        if (!train->open) continue;
        const double period =
            train->count > 1 ? (train->last_rise - train->first_rise) / double(train->count - 1)
                             : 0;
        const double gap = train->count > 1 ? 3 * period : single_pulse_gap_us;
        if (!train->high && t - train->last_rise > gap) close_train(*train);
    }
    update_sensors(t);
}

// The solenoid pulls once it has been driven for the delay.
bool MachineModel::force(double t) const {
    return driven_ && t >= driven_at_ + o_.punch_delay_us;
}

void MachineModel::punch_to(double t) {
    while (z_time_ < t) {
        const double onset = driven_at_ + o_.punch_delay_us;
        const double until = driven_ && z_time_ < onset && onset < t ? onset : t;
        const double dt = until - z_time_;
        if (force(z_time_)) {
            const bool was_up = z_ < o_.stroke_us;
            z_ = std::min(o_.stroke_us, z_ + dt);
            if (was_up && z_ >= o_.stroke_us) {
                holes_.push_back({x_, y_});
                if (strokes_ == faults_.poincon_bloque) stuck_ = true;
            }
        } else if (!stuck_) {
            const double was = z_;
            z_ = std::max(0.0, z_ - dt);
            if (was > 0 && z_ == 0 && stroke_at_ >= 0 && !driven_) {
                // Back at rest: the stroke is over (the punch rises one µs of its stroke a µs).
                char line[64];
                std::snprintf(line, sizeof line, "Z %.1f %.1f", stroke_at_, z_time_ + was);
                motions_.push_back(line);
                stroke_at_ = -1;
            }
        }
        z_time_ = until;
    }
}

bool MachineModel::disk_level() const {
    const long long per_edge = std::max(1, 2 * o_.steps_per_turn / std::max(1, o_.disk_edges));
    return floor_div(angle_, per_edge) & 1;
}

bool MachineModel::y_disk_level() const {
    if (o_.y_disk_edges <= 0) return false;
    const long long per_edge = std::max(1, 2 * o_.steps_per_turn / o_.y_disk_edges);
    return floor_div(y_angle_, per_edge) & 1;
}

void MachineModel::set_sensor(int bit, bool level, double t) {
    Sensor& s = sensors_[bit];
    if (s.level == level) return;
    s.level = level;
    s.changed = t;
}

void MachineModel::update_sensors(double t) {
    set_sensor(0, z_ >= o_.stroke_us, t);
    set_sensor(1, z_ <= rest_zone_share * o_.stroke_us, t);
    set_sensor(2, x_ > 0 || faults_.origine_hors_service, t);
    set_sensor(3, disk_level(), t);
    set_sensor(4, y_disk_level(), t);
}

std::uint8_t MachineModel::inputs(double t) const {
    const bool glitch = t >= switched_at_ && t < switched_at_ + o_.glitch_us;
    std::uint8_t in = 0;
    const int wired = o_.y_disk_edges > 0 ? 5 : 4;
    for (int bit = 0; bit < wired; ++bit) {
        const Sensor& s = sensors_[bit];
        bool level = s.level;
        const double since = t - s.changed;
        if (since >= 0 && since < o_.bounce_us) {
            const int segment = static_cast<int>(since / (o_.bounce_us / bounce_segments));
            if (segment % 2) level = !level;
        }
        if (glitch) level = !level;
        if (level) in |= static_cast<std::uint8_t>(1 << bit);
    }
    return in;
}

double MachineModel::next_change(double t) const {
    double next = never;
    auto consider = [&](double at) {
        if (at > t && at < next) next = at;
    };
    consider(switched_at_ + o_.glitch_us);
    consider(x_motor_.deadline() + 1e-3); // a run-on moves the disk
    consider(y_motor_.deadline() + 1e-3);
    const double segment = o_.bounce_us / bounce_segments;
    for (const Sensor& s : sensors_) {
        const double since = t - s.changed;
        if (since >= 0 && since < o_.bounce_us)
            consider(s.changed + segment * (std::floor(since / segment) + 1));
    }
    const double rest_zone = rest_zone_share * o_.stroke_us;
    if (driven_ && t < driven_at_ + o_.punch_delay_us) consider(driven_at_ + o_.punch_delay_us);
    if (force(t)) {
        if (z_ < rest_zone) consider(t + rest_zone - z_);
        if (z_ < o_.stroke_us) consider(t + o_.stroke_us - z_);
    } else if (!stuck_ && z_ > 0) {
        if (z_ >= o_.stroke_us) consider(t + 1);
        if (z_ > rest_zone) consider(t + z_ - rest_zone);
    }
    return next;
}

void MachineModel::close_trains() {
    close_train(x_train_);
    close_train(y_train_);
}

void MachineModel::close_train(Train& open) {
    if (!open.open) return;
    const Train t = open;
    open = Train{};
    const double period = t.count > 1 ? (t.last_rise - t.first_rise) / double(t.count - 1) : 0;
    const long long finished = t.high ? t.count - 1 : t.count; // a pulse still high: no width
    const double high = finished > 0 ? t.high_sum / double(finished) : 0;
    char line[128];
    std::snprintf(line, sizeof line, "%c %lld %.1f %.1f %s %.1f %.1f", t.axis,
                  t.forward ? t.count : -t.count, period, high, t.half ? "demi" : "plein",
                  median(t.periods), median(t.highs));
    trains_.push_back(line);
    std::snprintf(line, sizeof line, "%c %.1f %.1f", t.axis, t.first_rise,
                  t.last_rise + (t.periods.empty() ? 0 : t.periods.back()));
    motions_.push_back(line);
}

std::vector<ModelHole> MachineModel::take_holes() {
    return std::exchange(holes_, {});
}

std::vector<std::string> MachineModel::take_trains() {
    return std::exchange(trains_, {});
}

std::vector<std::string> MachineModel::take_motions() {
    return std::exchange(motions_, {});
}

} // namespace grivo::avr
