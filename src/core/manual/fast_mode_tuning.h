#pragma once
// "Réglage du mode rapide": the sweep that finds how fast a motor of the machine can run along
// the ramps of our firmware, and the settings of the fast mode it leaves below that limit.
//
// One axis at a time, trials upwards: first the top speed (at a gentle acceleration, on moves
// long enough to reach it), then the acceleration (at the top speed the fast mode will use).
// Each trial is one move followed by the motor's disk check: clean, or a loss. A single loss
// may be a resonance band rather than the limit: the sweep goes on past it, and a phase ends
// only at two losses in a row (or when the next value is beyond what a trial can try); its
// limit is the highest clean value below them. Everything is in the frames' steps (half steps
// for the "m" frames) and whole microseconds a step, as the firmware takes them.

#include <optional>
#include <string>
#include <vector>

namespace grivo::manual {

// Each trial this much faster than the one before (speed and acceleration alike).
inline constexpr double kRapportEssais = 1.1;
// The acceleration of the speed trials, motor full steps/s²: below any stepper's own.
inline constexpr double kAccelerationEssaiVitesse = 4000;
// The firmware's shortest step (µs) and largest acceleration.
inline constexpr long long kDureePasMinUs = 100;
inline constexpr double kAccelerationMax = 2000000;
// Steps at the top speed a trial runs at least (so that the top is really run).
inline constexpr long long kPlateauEssai = 40;
// The margins kept below the limits found, percent (keys of the side file).
inline constexpr double kMargeVitesseDefaut = 75;
inline constexpr double kMargeAccelerationDefaut = 60;

struct TuningAxis {
    long long start_us = 0; // PX or PY: µs a step at the start speed
    // The length of every trial, steps (X: the machine's width); 0: the fewest whole `unit`
    // steps that reach the trial's top speed and hold it (Y: trains of book steps), at most
    // `longest`.
    long long fixed_steps = 0;
    long long unit = 1;
    long long longest = 0;
    // The frame's steps a motor full step: 2 for the "m" frames (half steps), else 1.
    long long par_pas_moteur = 1;
};

struct Trial {
    long long top_us = 0;       // HX or HY
    long long acceleration = 0; // KX or KY
    long long steps = 0;
};

enum class TuningPhase { Vitesse, Acceleration, Fini };

struct TuningLimits {
    // The fastest clean top speed (µs a step) and acceleration; 0 when no trial above the start
    // speed was clean (the axis keeps its start speed).
    long long top_us = 0;
    long long acceleration = 0;
    // No two losses in a row before the trials ran out: the motor's limit is beyond.
    bool vitesse_au_moins = false;
    bool acceleration_au_moins = false;
};

// The sweep of one axis as a state machine: next() is the trial to run, result() its outcome.
class TuningSweep {
public:
    TuningSweep(const TuningAxis& axis, double marge_vitesse = kMargeVitesseDefaut);

    // The trial to run now; nothing once the sweep is over.
    std::optional<Trial> next() const;
    // The trial from next() ran: `lost` when its disk check saw a loss.
    void result(bool lost);

    TuningPhase phase() const { return phase_; }
    const TuningLimits& limits() const { return limits_; }
    // Every trial so far with its outcome, in order.
    struct Done {
        Trial trial;
        bool lost;
    };
    const std::vector<Done>& history() const { return history_; }

private:
    void begin_acceleration();
    void prepare();
    long long steps_for(long long top_us, double acceleration) const;

    TuningAxis axis_;
    double marge_vitesse_;
    TuningPhase phase_ = TuningPhase::Vitesse;
    int index_ = 0;          // of the value in the phase: 1 the first above the start
    bool last_lost_ = false; // the trial before lost
    long long best_ = 0;     // the highest clean value of the phase so far (µs, or steps/s²)
    long long top_for_acceleration_us_ = 0;
    double probe_ = kAccelerationEssaiVitesse; // in the frame's steps
    std::optional<Trial> trial_;
    TuningLimits limits_;
    std::vector<Done> history_;
};

// The fast mode's settings below the limits: the top speed `marge_vitesse` percent of the
// limit's (the step that much longer, whole µs rounded up), the acceleration
// `marge_acceleration` percent (rounded down). Zeros (no ramp) when the limit is none.
struct TuningSettings {
    long long duree_pas_min_us = 0;
    long long acceleration = 0;
};
TuningSettings reglage_avec_marges(const TuningLimits& l, double marge_vitesse,
                                   double marge_acceleration);

// A margin from the side file as typed, percent: a number in ]0, 100]; `defaut` otherwise.
double marge_lue(const std::string& text, double defaut);

// The line of one axis for the operator and standard output:
// "X : limite 3000 pas/s, 20000 pas/s² ; réglage 2250 pas/s (445 µs), 12000 pas/s²".
std::string ligne_resultat(char axe, const TuningLimits& l, const TuningSettings& s);

} // namespace grivo::manual
