// The motion planner, compiled for the host and run against the machine model: step pulse
// timing from the parameters, the order of enable, direction and step, lost steps seen by the
// disk, the punch cycles, the origin search.
#include "bench.h"

#include <gtest/gtest.h>

#include <cstdlib>

using fw::Command;
using fw::Kind;
using fw::Outcome;
using fw::Params;
using fw::test::Bench;
using fw::test::quiet_sensors;
using grivo::avr::ModelFaults;
using grivo::avr::ModelOptions;
using grivo::avr::Pin;

namespace {

constexpr double setup_us = fw::enable_setup_us + fw::dir_setup_us;

Params with(int32_t px, int32_t py = 7500) {
    Params p;
    p.px = px;
    p.py = py;
    return p;
}

Command move_x(int32_t steps, bool half = false) {
    return {Kind::MoveX, half, steps};
}

struct Result {
    Outcome outcome;
    uint32_t value;
    double end_us;
};

Result run(Bench& b, const Command& c, const Params& p) {
    const double from = b.t;
    b.run(c, p);
    EXPECT_TRUE(b.settle()) << "the command never ended";
    fw::Outcome o = Outcome::Done;
    uint32_t v = 0;
    EXPECT_TRUE(b.finished(o, v));
    return {o, v, b.t - from};
}

struct PulseCase {
    const char* name;
    Params params;
    Command command;
    Pin step;
    double period_us;
    double high_us;
    long long moved; // X (half steps) or Y (steps) after the move
    bool half;
};

class Pulses : public ::testing::TestWithParam<PulseCase> {};

TEST_P(Pulses, FollowTheStepDurationAndPulseShare) {
    const PulseCase& c = GetParam();
    Bench b;
    const Result r = run(b, c.command, c.params);
    EXPECT_EQ(r.outcome, Outcome::Done);
    const std::vector<double> rises = b.times(c.step, true);
    const std::vector<double> falls = b.times(c.step, false);
    const std::size_t n = static_cast<std::size_t>(std::llabs(c.command.steps));
    ASSERT_EQ(rises.size(), n);
    ASSERT_EQ(falls.size(), n);
    // The drivers first, the direction once they took it, then the first step.
    ASSERT_FALSE(b.times(Pin::Enable, true).empty());
    EXPECT_DOUBLE_EQ(b.times(Pin::Enable, true)[0], 0);
    const Pin dir = c.step == Pin::XStep ? Pin::XDir : Pin::YDir;
    if (c.command.steps > 0) {
        ASSERT_FALSE(b.times(dir, true).empty());
        EXPECT_DOUBLE_EQ(b.times(dir, true)[0], fw::enable_setup_us);
    }
    EXPECT_DOUBLE_EQ(rises[0], setup_us);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            EXPECT_DOUBLE_EQ(rises[i] - rises[i - 1], c.period_us) << i;
        }
        EXPECT_DOUBLE_EQ(falls[i] - rises[i], c.high_us) << i;
    }
    // Over one period after the last pulse, or a few more while the disk shows its last edge.
    EXPECT_GE(r.end_us, setup_us + n * c.period_us);
    EXPECT_LE(r.end_us, setup_us + (n + fw::trailing_readings) * c.period_us);
    EXPECT_EQ(c.step == Pin::XStep ? b.model.x() : b.model.y(), c.moved);
    EXPECT_EQ(bool(b.motion.edge() & fw::out_x_half), c.half);
    EXPECT_FALSE(b.motion.edge() & fw::out_enable) << "released at the end";
}

Params chopped(int32_t px, int32_t pw) {
    Params p = with(px);
    p.chopped = true;
    p.pw = pw;
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pulses,
    ::testing::Values(
        PulseCase{"xForward", with(2000), move_x(3), Pin::XStep, 2000, 1000, 6, false},
        PulseCase{"xBackHalfSteps", with(2000), move_x(-4, true), Pin::XStep, 2000, 1000, -4, true},
        // The share held low is taken of the whole period: period * (100 - pw) / 100.
        PulseCase{"xChopped30", chopped(2000, 30), move_x(2), Pin::XStep, 2000, 1400, 4, false},
        PulseCase{"xChoppedOdd", chopped(2050, 30), move_x(2), Pin::XStep, 2050, 1435, 4, false},
        PulseCase{"xChoppedAll", chopped(2000, 100), move_x(2), Pin::XStep, 2000, 15, 4, false},
        PulseCase{"xChoppedNone", chopped(2000, 0), move_x(2), Pin::XStep, 2000, 1985, 4, false},
        // Faster than the motor can start: the pulses are sent, the motor stalls after one step.
        PulseCase{"xTooFast", with(0), move_x(3), Pin::XStep, 100, 50, 2, false},
        PulseCase{"xNegativeDuration", with(-50), move_x(2), Pin::XStep, 100, 50, 2, false},
        PulseCase{"yForward",
                  with(1000, 7500),
                  {Kind::MoveY, false, 3},
                  Pin::YStep,
                  7500,
                  3750,
                  3,
                  false},
        // Chopping is for X only.
        PulseCase{"yNotChopped",
                  chopped(1000, 30),
                  {Kind::MoveY, false, 2},
                  Pin::YStep,
                  7500,
                  3750,
                  2,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Motion, NoStepIsStillAnsweredAfterTheDirection) {
    Bench b;
    const Result r = run(b, move_x(0), with(1000));
    EXPECT_EQ(r.outcome, Outcome::Done);
    EXPECT_TRUE(b.times(Pin::XStep, true).empty());
    EXPECT_DOUBLE_EQ(r.end_us, fw::enable_setup_us) << "no step to wait for";
}

struct LossCase {
    const char* name;
    ModelFaults faults;
    bool two_sensors;
    bool half;
    int32_t px;
    Outcome outcome;
    uint32_t lost; // in the frame's units
    long long x;   // where the head ends, half steps
};

class Losses : public ::testing::TestWithParam<LossCase> {};

// The disk shows how far the motor turned: one edge every eight half steps (four full steps),
// so in half steps one edge every eight pulses, in full steps every four. An origin search
// first, as the host makes it, tells the firmware where the motor stands between two edges.
TEST_P(Losses, AreCountedByTheDisk) {
    const LossCase& c = GetParam();
    Bench b(c.faults);
    Params p = with(c.half ? 1000 : 2000);
    p.two_sensors = c.two_sensors;
    p.ox = 0;
    ASSERT_EQ(run(b, {Kind::Origin, c.half, 0}, p).outcome, Outcome::Done);
    p.px = c.px;
    b.advance(25000);
    b.edges.clear();
    b.model.x_move_frame();
    const Result r = run(b, move_x(40, c.half), p);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.value, c.lost);
    EXPECT_EQ(b.model.x(), c.x);
    EXPECT_EQ(b.times(Pin::XStep, true).size(), 40u) << "every pulse is sent";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Losses,
    ::testing::Values(
        LossCase{"none", {}, false, false, 2000, Outcome::Done, 0, 80},
        LossCase{"noneInHalfSteps", {}, false, true, 1000, Outcome::Done, 0, 40},
        LossCase{"lost12", {1, 12}, false, false, 2000, Outcome::StepLoss, 12, 56},
        LossCase{"lost12InHalfSteps", {1, 12}, false, true, 1000, Outcome::StepLoss, 12, 28},
        // Every step lost: the disk never turned; all it can tell is that the motor did not
        // reach the next edge, two full steps ahead.
        LossCase{"lostAll", {1, 45}, false, false, 2000, Outcome::StepLoss, 38, 0},
        // Too fast to start at (1000 full steps a second): one step, then a stall.
        LossCase{"tooFast", {}, false, false, 1000, Outcome::StepLoss, 38, 2},
        LossCase{"unseenInTwoSensorMode", {1, 12}, true, false, 2000, Outcome::Done, 0, 56},
        // A slipping belt turns the motor: only the origin search sees it.
        LossCase{"slip", {0, 0, 1, 5}, false, false, 2000, Outcome::Done, 0, 70}),
    [](const auto& info) { return std::string(info.param.name); });

// Many moves of every length, both ways, in both modes, on sensors that bounce, 25 ms apart as
// the host sends them: the disk never reports a loss that did not happen, and the position the
// firmware keeps is the head's.
TEST(Motion, CleanMovesNeverReportALoss) {
    ModelOptions o; // bouncing edges
    o.glitch_us = 0;
    Bench b({}, o);
    ASSERT_EQ(run(b, {Kind::Origin, false, 0}, with(2000)).outcome, Outcome::Done);
    const int32_t lengths[] = {1, 3, 7, 4, 13, 2, 8, 5, 21, 6, 9, 16, 11, 1, 30, 12, 3, 17};
    int i = 0;
    for (int32_t n : lengths) {
        const bool half = i % 3 == 1;
        const bool back = i % 2 == 1 && b.model.x() > 2 * n + 10;
        const Result r = run(b, move_x(back ? -n : n, half), with(half ? 1000 : 2000));
        EXPECT_EQ(r.outcome, Outcome::Done) << "move " << i << " of " << n;
        EXPECT_EQ(b.motion.position(), b.model.x()) << "move " << i;
        b.advance(25000);
        ++i;
    }
}

TEST(Motion, PunchNotAtRestRefusesEveryCommandAtOnce) {
    for (Kind k : {Kind::MoveX, Kind::MoveY, Kind::PunchAuto, Kind::PunchFixed, Kind::Origin}) {
        Bench b;
        b.forced_inputs = fw::in_linear; // punch neither up nor down
        const Result r = run(b, {k, false, 10}, with(2000));
        EXPECT_EQ(r.outcome, Outcome::NotAtRest) << int(k);
        EXPECT_DOUBLE_EQ(r.end_us, 0) << int(k);
        EXPECT_TRUE(b.edges.empty()) << int(k);
    }
}

struct PunchCase {
    const char* name;
    Kind kind;
    int32_t iz;
    int32_t mz;
    bool two_sensors;
    int stuck_stroke; // 1: the stroke stays at the bottom
    bool realistic;   // bouncing sensors and the solenoid's glitch
    Outcome outcome;
    std::size_t holes;
    double released_us; // when the punch output went low; < 0: never driven
};

class Punch : public ::testing::TestWithParam<PunchCase> {};

// The model's punch moves 2 ms after it is driven; its stroke takes 8 ms down and 8 ms back up;
// the rest sensor sees its first 5 %. A sensor is believed after four readings 250 µs apart.
TEST_P(Punch, AnswersAOnlyForAHole) {
    const PunchCase& c = GetParam();
    ModelFaults f;
    f.poincon_bloque = c.stuck_stroke;
    Bench b(f, c.realistic ? ModelOptions{} : quiet_sensors());
    Params p;
    p.iz = c.iz;
    p.mz = c.mz;
    p.two_sensors = c.two_sensors;
    const Result r = run(b, {c.kind, false, 0}, p);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(b.model.take_holes().size(), c.holes);
    const std::vector<double> off = b.times(Pin::Punch, false);
    if (c.released_us < 0) {
        EXPECT_TRUE(b.edges.empty());
        return;
    }
    ASSERT_EQ(off.size(), 1u);
    EXPECT_DOUBLE_EQ(off[0], c.released_us);
    EXPECT_EQ(b.times(Pin::Punch, true), std::vector<double>{0.0});
}

INSTANTIATE_TEST_SUITE_P(
    Table, Punch,
    ::testing::Values(
        // Automatic: driven until the bottom sensor is believed, at most MZ.
        PunchCase{"autoDefault", Kind::PunchAuto, 2, 12, false, 0, false, Outcome::Done, 1, 10754},
        PunchCase{"autoDefaultRealistic", Kind::PunchAuto, 2, 12, false, 0, true, Outcome::Done, 1,
                  10754},
        PunchCase{"autoBoundTooShort", Kind::PunchAuto, 2, 5, false, 0, false, Outcome::CycleFailed,
                  0, 5000},
        PunchCase{"autoStuckAtBottom", Kind::PunchAuto, 2, 12, false, 1, false,
                  Outcome::CycleFailed, 1, 10754},
        // Fixed: a pulse of IZ, then back at rest within MZ, having reached the bottom.
        PunchCase{"fixedTooShort", Kind::PunchFixed, 2, 12, false, 0, false, Outcome::CycleFailed,
                  0, 2000},
        PunchCase{"fixedLongEnough", Kind::PunchFixed, 12, 24, false, 0, false, Outcome::Done, 1,
                  12000},
        PunchCase{"fixedReturnTooSlow", Kind::PunchFixed, 12, 5, false, 0, false,
                  Outcome::CycleFailed, 1, 12000},
        // Two sensors: no bottom sensor; the automatic cycle runs as the fixed one. A pulse too
        // short to move the punch is a failure; one that moved it away from rest and back is
        // all that can be seen.
        PunchCase{"twoSensorsNeverLeftRest", Kind::PunchFixed, 2, 12, true, 0, false,
                  Outcome::CycleFailed, 0, 2000},
        PunchCase{"twoSensorsNeverLeftRestRealistic", Kind::PunchFixed, 2, 12, true, 0, true,
                  Outcome::CycleFailed, 0, 2000},
        PunchCase{"twoSensorsLeftRestAndBack", Kind::PunchFixed, 5, 12, true, 0, false,
                  Outcome::Done, 0, 5000},
        PunchCase{"twoSensorsAuto", Kind::PunchAuto, 12, 24, true, 0, false, Outcome::Done, 1,
                  12000},
        PunchCase{"noPulse", Kind::PunchFixed, 0, 12, false, 0, false, Outcome::CycleFailed, 0, -1},
        PunchCase{"noPulseTwoSensors", Kind::PunchFixed, 0, 12, true, 0, false,
                  Outcome::CycleFailed, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The Z calibration's sweep: pulses of 2, 7, 12, 17, 22 ms with MZ twice the pulse fail twice
// and then succeed.
TEST(Motion, FixedCyclesOfGrowingPulseFailThenSucceed) {
    Bench b;
    std::vector<Outcome> outcomes;
    for (int32_t iz = 2; iz <= 22; iz += 5) {
        Params p;
        p.iz = iz;
        p.mz = 2 * iz;
        outcomes.push_back(run(b, {Kind::PunchFixed, false, 0}, p).outcome);
        b.advance(20000);
    }
    EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::CycleFailed, Outcome::CycleFailed,
                                              Outcome::Done, Outcome::Done, Outcome::Done}));
}

struct OriginCase {
    const char* name;
    int32_t start_x; // a move before the search, from X = 0
    int32_t ox;
    ModelFaults faults; // on the move before
    bool searched_before;
    bool half;
    Outcome outcome;
    uint32_t value;
};

class Origin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(Origin, FindsTheSensorThenGoesToTheEdgeOffset) {
    const OriginCase& c = GetParam();
    Bench b(c.faults);
    Params p = with(c.half ? 1000 : 2000);
    p.ox = c.ox;
    const int unit = c.half ? 1 : 2;
    if (c.searched_before) {
        ASSERT_EQ(run(b, {Kind::Origin, c.half, 0}, p).outcome, Outcome::Done);
        ASSERT_EQ(b.model.x(), c.ox * unit);
    }
    b.model.x_move_frame();
    run(b, move_x(c.start_x, c.half), p);
    const Result r = run(b, {Kind::Origin, c.half, 0}, p);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(b.model.x(), c.ox * unit);
    EXPECT_EQ(b.motion.position(), c.ox * unit);
    EXPECT_TRUE(b.motion.position_known());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Origin,
    ::testing::Values(
        OriginCase{"fromAway", 40, 30, {}, false, false, Outcome::Done, 0},
        OriginCase{"fromAwayHalfSteps", 40, 30, {}, false, true, Outcome::Done, 0},
        OriginCase{"fromTheOrigin", 0, 30, {}, false, false, Outcome::Done, 0},
        OriginCase{"zeroOffset", 12, 0, {}, false, false, Outcome::Done, 0},
        OriginCase{"negativeOffset", 12, -3, {}, false, false, Outcome::Done, 0},
        OriginCase{"knownAndRight", 25, 30, {}, true, false, Outcome::Done, 0},
        // The belt slipped 7 steps on the move: the head was 7 short.
        OriginCase{"slipSeen", 25, 30, {0, 0, 1, 7}, true, false, Outcome::StepLoss, 7},
        OriginCase{"slipSeenHalfSteps", 25, 30, {0, 0, 1, 7}, true, true, Outcome::StepLoss, 7},
        // Without an earlier search there is nothing to compare with.
        OriginCase{"slipUnknown", 25, 30, {0, 0, 1, 7}, false, false, Outcome::Done, 0},
        // A stall the disk saw is counted in the position: no loss.
        OriginCase{"stallCounted", 25, 30, {1, 7}, true, false, Outcome::Done, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct BrokenOriginCase {
    const char* name;
    bool two_sensors;
    int max_pulses; // the search gives up within this many
};

class BrokenOrigin : public ::testing::TestWithParam<BrokenOriginCase> {};

// An origin sensor that never closes: the head runs into the end stop. The disk stops turning
// and the search gives up a few steps later; without a disk, at the bound of the machine's
// width. Never the old 60,000 steps pushing against the frame.
TEST_P(BrokenOrigin, EndsTheSearchWithD) {
    ModelFaults f;
    f.origine_hors_service = true;
    Bench b(f);
    Params p = with(1000);
    p.two_sensors = GetParam().two_sensors;
    const Result r = run(b, {Kind::Origin, true, 0}, p);
    EXPECT_EQ(r.outcome, Outcome::StepLoss);
    EXPECT_EQ(r.value, fw::origin_not_found);
    EXPECT_LE(b.times(Pin::XStep, true).size(), std::size_t(GetParam().max_pulses));
    EXPECT_FALSE(b.motion.position_known());
    EXPECT_EQ(b.model.x(), b.model.options().x_min) << "against the stop";
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenOrigin,
    ::testing::Values(BrokenOriginCase{"stallSeenByTheDisk", false, 200 + fw::stall_units + 8},
                      BrokenOriginCase{"boundOfTheWidth", true, fw::origin_travel_limit}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Motion, CancelStopsAtOnceAndKeepsTheStepsMade) {
    Bench b;
    b.run(move_x(100), with(2000));
    b.advance(setup_us + 10 * 2000 + 500); // ten pulses made, the eleventh high
    ASSERT_TRUE(b.running());
    b.cancel();
    EXPECT_FALSE(b.motion.busy());
    EXPECT_FALSE(b.motion.edge() & fw::out_x_step);
    EXPECT_EQ(b.model.x(), 22);
    EXPECT_EQ(b.motion.position(), 22);

    b.run({Kind::PunchAuto, false, 0}, Params{});
    b.advance(3000);
    b.cancel();
    EXPECT_FALSE(b.motion.edge() & fw::out_punch) << "the punch is released";
}

} // namespace
