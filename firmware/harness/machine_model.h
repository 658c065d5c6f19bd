#pragma once
// The machine around the board, as its pins see it, as strict as the real one:
//
// - Two stepper drivers (step, direction, enable; half steps on X), which take a step only while
//   enabled, with the direction set long enough after the enable and before the step, and a
//   pulse no shorter than their minimum.
// - Two steppers, which follow the pulses up to the rate they can start at; faster only when
//   the rate rises gently (a ramp) and never above their top speed; otherwise they stall and
//   lose every step until the pulses slow down to a rate they can start at again. Above the
//   start rate they also slow down no faster than they speed up: a motor running faster than
//   it can start at whose pulses stop or slow down too suddenly runs on, one electrical cycle
//   (four full steps) past the place the pulses left it, and stalls.
// - The X head, in half steps, between two end stops that block the motor; the X origin sensor
//   closed at X <= 0; the slotted disk on the X motor, a fixed number of edges per motor turn
//   (a half step turns the motor half as far as a full step).
// - The punch, moving a few milliseconds after its solenoid is driven, down while driven and
//   back up by its spring, its two sensors at the ends of the stroke, the holes it makes.
// - Sensors whose edges bounce, and a glitch on every sensor when the solenoid switches.
//
// Scripted faults: steps lost on X (the motor stalls), steps slipped on X (the motor turns, the
// head does not), a run-on on X (the head coasts on past its last pulse), a punch that stays at
// the bottom, an origin sensor that never closes.
// Pure logic: pin changes come in with their time in µs.

#include <cstdint>
#include <string>
#include <vector>

namespace grivo::avr {

enum class Pin { XStep, XDir, XHalf, YStep, YDir, Punch, Enable };

struct ModelFaults {
    int perte_k = 0; // the K-th X move frame loses perte_v steps (K from 1; 0: none)
    int perte_v = 0;
    int glissement_k = 0; // the K-th X move frame slips glissement_v steps
    int glissement_v = 0;
    int poincon_bloque = 0;            // the K-th stroke stays at the bottom
    bool origine_hors_service = false; // the origin sensor never closes
    int emballement = 0;               // the K-th X move frame's motor runs on past its pulses
};

// The machine's properties; every default is a plausible machine (see the README).
struct ModelOptions {
    // Steppers (both motors), in full steps.
    double start_rate = 600;     // the fastest rate a motor starts at without a ramp, steps/s
    double top_rate = 3000;      // the fastest it turns, ramp or not, steps/s
    double acceleration = 20000; // the fastest rise (and, above the start rate, fall) of its
                                 // speed, steps/s²
    // A pulse this much early or late is all one to the rotor, whose mechanical response is
    // about a millisecond (other interrupts delay an edge by tens of µs on the chip): along a
    // ramp, and at the start rate, which a step time up to this much shorter than the start
    // rate's still counts as.
    double jitter_us = 50;
    int steps_per_turn = 200;
    int disk_edges = 50; // edges of the X motor's disk per motor turn
    // Edges of the Y motor's disk per motor turn, on the spare input; 0: no Y disk.
    int y_disk_edges = 0;
    // Drivers.
    double enable_setup_us = 5; // enable before the direction
    double dir_setup_us = 5;    // direction before the step
    double min_pulse_us = 2.5;  // shortest step pulse
    // The X head's travel, in half steps from the origin: blocked beyond the end stops.
    long long x_min = -200;
    long long x_max = 8000;
    // The punch.
    double stroke_us = 8000;      // a full stroke down, or back up
    double punch_delay_us = 2000; // from the solenoid driven to the punch moving
    // Sensors.
    double bounce_us = 300; // an edge chatters this long before it settles
    double glitch_us = 50;  // every sensor reads inverted this long when the solenoid switches
};

struct ModelHole {
    long long x;
    long long y;
};

// A stepper motor and its driver: whether each pulse becomes a step.
class Stepper {
public:
    explicit Stepper(const ModelOptions& o) : o_(&o) {}
    void enable(bool on, double t);
    void direction(bool forward, double t);
    void half(bool on) { half_ = on; }
    // A pulse rose at `rise` and fell at `fall`: the half steps (signed, 1 or 2) it turned the
    // motor, 0 when it did not.
    int pulse(double rise, double fall);
    // Running above its start rate, the motor needs its next pulse by this time, else it runs
    // on; never (a large value) otherwise.
    double deadline() const;
    // At `t`: the half steps (signed) the motor ran on past its last pulse, once its deadline
    // has passed (or at once when `released`, its driver switched off); 0 otherwise.
    int run_on(double t, bool released = false);
    bool enabled() const { return enabled_; }
    bool forward() const { return forward_; }
    bool half() const { return half_; }
    bool stalled() const { return stalled_; }
    // The scripted run-on: from the next pulse it follows, the motor runs on once its pulses
    // pause for three of their periods, or its driver is switched off, whatever its speed
    // (once).
    void coast_at_the_end() { coast_ = Coast::Armed; }

private:
    // The fastest rate, in full steps a second, of pulses of `length` full steps that the motor
    // takes from rest and stops from at once.
    double start_limit(double length) const;

    const ModelOptions* o_;
    bool enabled_ = false;
    double enabled_at_ = -1e18;
    bool forward_ = false;
    double dir_at_ = -1e18;
    bool half_ = false;
    bool stalled_ = false;
    bool moving_ = false; // the pulse before was followed, in the same direction
    bool last_forward_ = false;
    double last_rise_ = -1e18;
    double rate_ = 0;           // the rotor's speed since the pulse before, steps/s
    double length_ = 1;         // full steps of the pulse before
    double interval_us_ = 1e18; // from the pulse before the last to the last
    enum class Coast { Off, Armed, Running } coast_ = Coast::Off;
};

class MachineModel {
public:
    explicit MachineModel(ModelFaults faults = {}, ModelOptions options = {});

    void pin(Pin p, bool level, double t_us);
    // Moves the punch on to `t_us`; closes a pulse train that has ended.
    void advance(double t_us);
    // The firmware accepted an X move frame ("MX", "Mx", "mX", "mx"): counts it for the faults.
    void x_move_frame();

    // Sensor levels as the board reads them at `t_us`, in the firmware's input layout: bit 0
    // punch down, 1 punch up, 2 linear (X origin, low at X <= 0), 3 rotary; high = uncovered.
    // The spare input (bit 4) is the Y motor's disk when there is one, else not driven by the
    // machine.
    std::uint8_t inputs(double t_us) const;
    // The next time after `t_us` when inputs() may change without a pin change (a bounce, the
    // end of a glitch, the punch reaching a sensor); a large value when none is due.
    double next_change(double t_us) const;

    long long x() const { return x_; }
    long long y() const { return y_; }
    double punch_travel() const { return z_; }
    const ModelOptions& options() const { return o_; }

    std::vector<ModelHole> take_holes();
    // One line per finished pulse train: "<axis> <signed steps> <period µs> <high µs> <mode>
    // <median period µs> <median high µs>", mode "plein" or "demi" (the X half-step pin),
    // periods 0 for a single pulse. The averages show a drift, the medians the train's own
    // timing whatever one edge late behind an interrupt does.
    std::vector<std::string> take_trains();
    // One line per finished motion, as it ends: "<X|Y> <first rise µs> <end µs>" for a pulse
    // train (its end one interval after its last rise, the interval before it: its last step
    // made), "Z <driven
    // µs> <end µs>" for a stroke (from the solenoid driven to the punch back at rest). The X
    // and Y trains of two moves that run at once are each their own.
    std::vector<std::string> take_motions();

private:
    struct Train {
        bool open = false;
        char axis = 'X';
        bool forward = true;
        bool half = false;
        long long count = 0;
        double first_rise = 0;
        double last_rise = 0;
        double high_sum = 0;
        bool high = false;
        std::vector<double> periods; // from each rise to the next
        std::vector<double> highs;   // of each finished pulse
    };
    // A sensor's true level, and when it last changed (for its bounce).
    struct Sensor {
        bool level = false;
        double changed = -1e18;
    };
    void motors_to(double t, bool released = false);
    void x_turned_freely(int half_steps);
    void rise(char axis, bool forward, double t);
    void fall(char axis, double t);
    void x_turned(int half_steps);
    void close_train(Train& t);
    void close_trains();
    Train& train_of(char axis) { return axis == 'X' ? x_train_ : y_train_; }
    void punch_to(double t);
    void update_sensors(double t);
    void set_sensor(int bit, bool level, double t);
    bool disk_level() const;
    bool y_disk_level() const;
    void y_turned(int half_steps);
    bool force(double t) const;

    ModelFaults faults_;
    ModelOptions o_;
    Stepper x_motor_;
    Stepper y_motor_;
    long long x_ = 0;       // head, half steps from the origin
    long long angle_ = 0;   // X motor, half steps
    long long y_ = 0;       // cardboard, Y steps
    long long y_angle_ = 0; // Y motor, half steps (two a step)
    double x_rise_ = -1;    // the X pulse high now rose then (< 0: low)
    double y_rise_ = -1;
    int x_frames_ = 0;
    int drop_ = 0;
    int slip_ = 0;

    bool driven_ = false;
    double driven_at_ = 0;
    double switched_at_ = -1e18; // the solenoid last switched (the glitch)
    bool stuck_ = false;
    int strokes_ = 0;
    double z_ = 0;
    double z_time_ = 0;

    Sensor sensors_[5];

    Train x_train_;
    Train y_train_;
    std::vector<ModelHole> holes_;
    std::vector<std::string> trains_;
    std::vector<std::string> motions_;
    double stroke_at_ = -1; // the stroke under way was driven then (< 0: none)
};

} // namespace grivo::avr
