#pragma once
// The machine around the board, as its pins see it: the X head and the cardboard moved one
// step per step pulse in the direction of their direction pins, the X origin sensor closed at
// X <= 0, the disk on the X motor changing level at every step the motor makes, the punch
// travelling down while driven and back up by its spring, its two sensors at the ends of the
// stroke, and the holes it makes. Scripted faults: steps lost on X (the motor stalls), steps
// slipped on X (the motor turns, the head does not), a punch that stays at the bottom.
// Pure logic: pin changes come in with their time in µs.

#include <cstdint>
#include <string>
#include <vector>

namespace grivo::avr {

enum class Pin { XStep, XDir, XHalf, YStep, YDir, Punch };

struct ModelFaults {
    int perte_k = 0; // the K-th X move frame loses perte_v steps (K from 1; 0: none)
    int perte_v = 0;
    int glissement_k = 0; // the K-th X move frame slips glissement_v steps
    int glissement_v = 0;
    int poincon_bloque = 0; // the K-th stroke stays at the bottom
};

struct ModelHole {
    long long x;
    long long y;
};

inline constexpr double stroke_us = 10000;  // a full stroke down, or back up, takes 10 ms
inline constexpr double rest_zone_us = 500; // the rest sensor sees the first 5 % of the stroke

class MachineModel {
public:
    explicit MachineModel(ModelFaults faults = {}) : faults_(faults) {}

    void pin(Pin p, bool level, double t_us);
    // Moves the punch on to `t_us`; closes a pulse train that has ended.
    void advance(double t_us);
    // The host sent an X move frame ("MX", "Mx", "mX", "mx"): counts it for the faults.
    void x_move_frame();

    // Sensor levels in the firmware's input layout: bit 0 punch down, 1 punch up, 2 linear
    // (X origin, low at X <= 0), 3 rotary, 4 spare (low); high = uncovered.
    std::uint8_t inputs() const;

    long long x() const { return x_; }
    long long y() const { return y_; }
    double punch_travel() const { return z_; }

    std::vector<ModelHole> take_holes();
    // One line per finished pulse train: "<axis> <signed steps> <period µs> <high µs> <mode>",
    // mode "plein" or "demi" (the X half-step pin), period 0 for a single pulse.
    std::vector<std::string> take_trains();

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
    };
    void rise(char axis, bool forward, double t);
    void close_train();
    void punch_to(double t);

    ModelFaults faults_;
    long long x_ = 0;
    long long y_ = 0;
    bool x_dir_ = false;
    bool x_half_ = false;
    bool y_dir_ = false;
    bool rotary_ = false;
    int x_frames_ = 0;
    int drop_ = 0;
    int slip_ = 0;

    bool driven_ = false;
    bool stuck_ = false;
    int strokes_ = 0;
    double z_ = 0;
    double z_time_ = 0;

    Train train_;
    std::vector<ModelHole> holes_;
    std::vector<std::string> trains_;
};

} // namespace grivo::avr
