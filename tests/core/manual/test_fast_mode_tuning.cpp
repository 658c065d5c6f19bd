// The sweep of "Réglage du mode rapide" against motors of known limits: each trial is judged
// as the machine would (a loss above the motor's top speed or acceleration, or inside a band
// of resonance), and the sweep must end at the highest clean value below two losses in a row.
#include "manual/fast_mode_tuning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace grivo::manual;

namespace {

// A motor in the frames' steps: its top speed and acceleration, and speeds (steps/s) where it
// resonates and loses steps whatever the ramp.
struct Motor {
    double top_rate;
    double acceleration;
    std::vector<std::pair<double, double>> bands;
};

bool loses(const Motor& m, const Trial& t) {
    const double v = 1e6 / static_cast<double>(t.top_us);
    if (v > m.top_rate || static_cast<double>(t.acceleration) > m.acceleration) return true;
    for (const auto& [low, high] : m.bands)
        if (v >= low && v <= high) return true;
    return false;
}

// Runs the sweep to its end (bounded: a sweep that never ends fails).
TuningSweep sweep(const TuningAxis& axis, const Motor& m) {
    TuningSweep s(axis);
    for (int i = 0; i < 200 && s.next(); ++i)
        s.result(loses(m, *s.next()));
    EXPECT_FALSE(s.next()) << "the sweep did not end";
    EXPECT_EQ(s.phase(), TuningPhase::Fini);
    return s;
}

double rate(long long us) {
    return 1e6 / static_cast<double>(us);
}

struct SweepCase {
    const char* name;
    TuningAxis axis;
    Motor motor;
    double speed_found; // steps/s the limit must be within a trial's step below (0: none)
    double acceleration_found;
    bool speed_at_least;
};

class Sweeps : public ::testing::TestWithParam<SweepCase> {};

TEST_P(Sweeps, EndAtTheHighestCleanValueBelowTwoLossesInARow) {
    const SweepCase& c = GetParam();
    const TuningSweep s = sweep(c.axis, c.motor);
    const TuningLimits& l = s.limits();
    EXPECT_EQ(l.vitesse_au_moins, c.speed_at_least);
    if (c.speed_found == 0) {
        EXPECT_EQ(l.top_us, 0);
        EXPECT_EQ(l.acceleration, 0);
        return;
    }
    ASSERT_GT(l.top_us, 0);
    EXPECT_LE(rate(l.top_us), c.speed_found);
    EXPECT_GT(rate(l.top_us), c.speed_found / (kRapportEssais * 1.01));
    EXPECT_LE(l.acceleration, c.acceleration_found);
    EXPECT_GT(l.acceleration, c.acceleration_found / (kRapportEssais * 1.01));
    // The limit kept is a trial that ran clean, and no clean trial above it was followed by
    // fewer than two losses in a row before the phase ended.
    bool seen = false;
    for (const TuningSweep::Done& d : s.history()) {
        if (d.trial.top_us == l.top_us &&
            d.trial.acceleration == s.history().front().trial.acceleration)
            seen = seen || !d.lost;
        EXPECT_GE(d.trial.steps, 1);
        if (c.axis.fixed_steps) {
            EXPECT_EQ(d.trial.steps, c.axis.fixed_steps);
        } else {
            EXPECT_EQ(d.trial.steps % c.axis.unit, 0);
            EXPECT_LE(d.trial.steps, c.axis.longest);
        }
    }
    EXPECT_TRUE(seen) << "the speed limit is a clean trial";
}

const TuningAxis x_width{1667, 3900, 1, 0};
const TuningAxis y_book_steps{2500, 0, 20, 8000};
// Half steps: speeds and accelerations in the frame's steps, twice the motor's full steps.
const TuningAxis x_half_steps{1000, 7600, 1, 0, 2};

INSTANTIATE_TEST_SUITE_P(
    Table, Sweeps,
    ::testing::Values(
        SweepCase{"defaultBoard", x_width, {3000, 20000, {}}, 3000, 20000, false},
        SweepCase{"slowMotor", x_width, {1400, 9000, {}}, 1400, 9000, false},
        // One loss alone at about 1,560 steps/s (one trial in the band): a resonance, passed.
        SweepCase{
            "resonanceBandPassed", x_width, {3000, 20000, {{1500, 1600}}}, 3000, 20000, false},
        // Two trials in a row inside the band: the limit is below it.
        SweepCase{"wideBandIsTheLimit", x_width, {3000, 20000, {{1000, 1300}}}, 1000, 20000, false},
        // The width cannot reach the motor's top at the speed trials' acceleration: at least.
        SweepCase{"beyondTheWidth", x_width, {9000, 50000, {}}, 4000, 50000, true},
        SweepCase{"noRampAboveTheStart", x_width, {620, 20000, {}}, 0, 0, false},
        SweepCase{"halfSteps", x_half_steps, {6000, 40000, {}}, 6000, 40000, false},
        SweepCase{"yInBookSteps", y_book_steps, {2400, 12000, {}}, 2400, 12000, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The first trials, as the machine gets them: each top 10 % faster than the one before, from
// the start speed, at the speed trials' acceleration; then the accelerations at the top speed
// the fast mode will use.
TEST(TuningSweep, TrialsGoUpFromTheStartSpeedThenUpInAcceleration) {
    TuningSweep s(x_width);
    std::vector<long long> tops;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(s.next());
        EXPECT_EQ(s.next()->acceleration, 4000);
        EXPECT_EQ(s.next()->steps, 3900);
        tops.push_back(s.next()->top_us);
        s.result(false);
    }
    EXPECT_EQ(tops, (std::vector<long long>{1515, 1377, 1252, 1138}));
    s.result(true); // 1035 lost
    s.result(true); // 941 lost: confirmed
    EXPECT_EQ(s.phase(), TuningPhase::Acceleration);
    EXPECT_EQ(s.limits().top_us, 1138);
    ASSERT_TRUE(s.next());
    // 75 % of the limit's 878.7 steps/s: 659 steps/s, a step of 1518 µs (rounded up).
    EXPECT_EQ(s.next()->top_us, 1518);
    EXPECT_EQ(s.next()->acceleration, 4400);
    s.result(false);
    EXPECT_EQ(s.next()->acceleration, 4840);
    s.result(true);
    s.result(true);
    EXPECT_FALSE(s.next());
    EXPECT_EQ(s.limits().acceleration, 4400);

    const TuningSweep half(x_half_steps);
    ASSERT_TRUE(half.next());
    EXPECT_EQ(half.next()->acceleration, 8000) << "4,000 full steps/s² in half steps";
}

struct MarginCase {
    TuningLimits limits;
    double speed, acceleration;
    long long duree_us, accel;
};

TEST(TuningSweep, MarginsBelowTheLimits) {
    for (const MarginCase& c : std::vector<MarginCase>{
             {{400, 20000}, 75, 60, 534, 12000}, // 1875 steps/s: 533.3 µs, rounded up
             {{500, 9999}, 100, 100, 500, 9999},
             {{333, 30000}, 50, 33, 666, 9900},
             {{0, 0}, 75, 60, 0, 0}}) {
        const TuningSettings s = reglage_avec_marges(c.limits, c.speed, c.acceleration);
        EXPECT_EQ(s.duree_pas_min_us, c.duree_us) << c.limits.top_us;
        EXPECT_EQ(s.acceleration, c.accel) << c.limits.top_us;
    }
    EXPECT_EQ(marge_lue("80", 75), 80);
    for (const char* bad : {"", "0", "101", "-5", "7a", "50.5"})
        EXPECT_EQ(marge_lue(bad, 75), 75) << bad;
}

TEST(TuningSweep, ResultLines) {
    EXPECT_EQ(ligne_resultat('X', {333, 20000}, {444, 12000}),
              "X : limite 3003 pas/s, 20000 pas/s² ; réglage 2252 pas/s (444 µs), 12000 pas/s²");
    EXPECT_EQ(ligne_resultat('Y', {250, 50000, true, false}, {334, 30000}),
              "Y : limite au moins 4000 pas/s, 50000 pas/s² ; réglage 2994 pas/s (334 µs), "
              "30000 pas/s²");
    EXPECT_EQ(ligne_resultat('X', {}, {}),
              "X : aucune vitesse au-dessus de la vitesse de démarrage, pas de rampe");
}

} // namespace
