// The motion planner, compiled for the host and run against the machine model: step pulse
// timing from the parameters, step losses, the punch cycles, the origin search.
#include "bench.h"

#include <gtest/gtest.h>

using fw::Command;
using fw::Kind;
using fw::Outcome;
using fw::Params;
using fw::test::Bench;
using grivo::avr::ModelFaults;
using grivo::avr::Pin;

namespace {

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
    b.run(c, p);
    EXPECT_TRUE(b.settle()) << "the command never ended";
    fw::Outcome o = Outcome::Done;
    uint32_t v = 0;
    EXPECT_TRUE(b.finished(o, v));
    return {o, v, b.t};
}

struct PulseCase {
    const char* name;
    Params params;
    Command command;
    Pin step;
    double period_us;
    double high_us;
    long long moved; // X or Y after the move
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
    EXPECT_DOUBLE_EQ(rises[0], fw::dir_setup_us) << "direction set before the first pulse";
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            EXPECT_DOUBLE_EQ(rises[i] - rises[i - 1], c.period_us) << i;
        }
        EXPECT_DOUBLE_EQ(falls[i] - rises[i], c.high_us) << i;
    }
    EXPECT_DOUBLE_EQ(r.end_us, fw::dir_setup_us + n * c.period_us) << "over after the last period";
    EXPECT_EQ(c.step == Pin::XStep ? b.model.x() : b.model.y(), c.moved);
    EXPECT_EQ(bool(b.motion.outputs() & fw::out_x_half), c.half);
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
        PulseCase{"xForward", with(1000), move_x(3), Pin::XStep, 1000, 500, 3, false},
        PulseCase{"xBackHalfSteps", with(2000), move_x(-4, true), Pin::XStep, 2000, 1000, -4, true},
        PulseCase{"xChopped30", chopped(1000, 30), move_x(2), Pin::XStep, 1000, 700, 2, false},
        PulseCase{"xChoppedAll", chopped(1000, 100), move_x(2), Pin::XStep, 1000, 10, 2, false},
        PulseCase{"xChoppedNone", chopped(1000, 0), move_x(2), Pin::XStep, 1000, 990, 2, false},
        PulseCase{"xTooFast", with(0), move_x(3), Pin::XStep, 100, 50, 3, false},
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
    EXPECT_DOUBLE_EQ(r.end_us, fw::dir_setup_us);
}

struct LossCase {
    const char* name;
    ModelFaults faults;
    bool two_sensors;
    Outcome outcome;
    uint32_t lost;
    long long x; // where the head ends
};

class Losses : public ::testing::TestWithParam<LossCase> {};

// The rotary sensor shows every step the motor made; in two-sensor mode there is none.
TEST_P(Losses, AreSeenByTheRotarySensor) {
    const LossCase& c = GetParam();
    Bench b(c.faults);
    b.model.x_move_frame();
    Params p = with(500);
    p.two_sensors = c.two_sensors;
    const Result r = run(b, move_x(20), p);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.value, c.lost);
    EXPECT_EQ(b.model.x(), c.x);
    EXPECT_EQ(b.times(Pin::XStep, true).size(), 20u) << "every pulse is sent";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Losses,
    ::testing::Values(LossCase{"none", {}, false, Outcome::Done, 0, 20},
                      LossCase{"lost12", {1, 12}, false, Outcome::StepLoss, 12, 8},
                      LossCase{"lostAll", {1, 25}, false, Outcome::StepLoss, 20, 0},
                      LossCase{"unseenInTwoSensorMode", {1, 12}, true, Outcome::Done, 0, 8},
                      // A slipping belt turns the motor: only the origin search sees it.
                      LossCase{"slip", {0, 0, 1, 5}, false, Outcome::Done, 0, 15}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Motion, PunchNotAtRestRefusesEveryCommandAtOnce) {
    for (Kind k : {Kind::MoveX, Kind::MoveY, Kind::PunchAuto, Kind::PunchFixed, Kind::Origin}) {
        Bench b;
        b.forced_inputs = fw::in_linear; // punch neither up nor down
        const Result r = run(b, {k, false, 10}, with(1000));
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
    Outcome outcome;
    std::size_t holes;
    double released_us; // when the punch output went low; < 0: never driven
};

class Punch : public ::testing::TestWithParam<PunchCase> {};

// The model's stroke takes 10 ms down and 10 ms back up; the rest sensor sees its first 5 %.
TEST_P(Punch, CycleOutcomeAndPulse) {
    const PunchCase& c = GetParam();
    ModelFaults f;
    f.poincon_bloque = c.stuck_stroke;
    Bench b(f);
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
        // Automatic: driven until the bottom sensor shows, at most MZ.
        PunchCase{"autoDefault", Kind::PunchAuto, 2, 12, false, 0, Outcome::Done, 1, 10000},
        PunchCase{"autoBoundTooShort", Kind::PunchAuto, 2, 5, false, 0, Outcome::CycleFailed, 0,
                  5000},
        PunchCase{"autoStuckAtBottom", Kind::PunchAuto, 2, 12, false, 1, Outcome::CycleFailed, 1,
                  10000},
        // Fixed: a pulse of IZ, then back at rest within MZ, having reached the bottom.
        PunchCase{"fixedTooShort", Kind::PunchFixed, 2, 12, false, 0, Outcome::CycleFailed, 0,
                  2000},
        PunchCase{"fixedLongEnough", Kind::PunchFixed, 12, 24, false, 0, Outcome::Done, 1, 12000},
        PunchCase{"fixedReturnTooSlow", Kind::PunchFixed, 12, 5, false, 0, Outcome::CycleFailed, 1,
                  12000},
        // Two sensors: no bottom sensor; the automatic cycle runs as the fixed one.
        PunchCase{"twoSensorsShortPulse", Kind::PunchFixed, 2, 12, true, 0, Outcome::Done, 0, 2000},
        PunchCase{"twoSensorsAuto", Kind::PunchAuto, 12, 24, true, 0, Outcome::Done, 1, 12000},
        PunchCase{"noPulse", Kind::PunchFixed, 0, 12, false, 0, Outcome::CycleFailed, 0, -1}),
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
    Outcome outcome;
    uint32_t value;
};

class Origin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(Origin, FindsTheSensorThenGoesToTheEdgeOffset) {
    const OriginCase& c = GetParam();
    Bench b(c.faults);
    Params p = with(200);
    p.ox = c.ox;
    if (c.searched_before) {
        ASSERT_EQ(run(b, {Kind::Origin, false, 0}, p).outcome, Outcome::Done);
        ASSERT_EQ(b.model.x(), c.ox);
    }
    b.model.x_move_frame();
    run(b, move_x(c.start_x), p);
    const Result r = run(b, {Kind::Origin, false, 0}, p);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(b.model.x(), c.ox);
    EXPECT_EQ(b.motion.position(), c.ox);
    EXPECT_TRUE(b.motion.position_known());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Origin,
    ::testing::Values(OriginCase{"fromAway", 40, 30, {}, false, Outcome::Done, 0},
                      OriginCase{"fromTheOrigin", 0, 30, {}, false, Outcome::Done, 0},
                      OriginCase{"zeroOffset", 12, 0, {}, false, Outcome::Done, 0},
                      OriginCase{"negativeOffset", 12, -3, {}, false, Outcome::Done, 0},
                      OriginCase{"knownAndRight", 25, 30, {}, true, Outcome::Done, 0},
                      // The belt slipped 7 steps on the move: the head was 7 short.
                      OriginCase{"slipSeen", 25, 30, {0, 0, 1, 7}, true, Outcome::StepLoss, 7},
                      // Without an earlier search there is nothing to compare with.
                      OriginCase{"slipUnknown", 25, 30, {0, 0, 1, 7}, false, Outcome::Done, 0},
                      // A stall the rotary sensor saw is counted in the position: no loss.
                      OriginCase{"stallCounted", 25, 30, {1, 7}, true, Outcome::Done, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Motion, OriginSensorThatNeverClosesEndsTheSearch) {
    Bench b;
    b.forced_inputs = fw::in_punch_up | fw::in_linear; // the sensor stays open
    const Result r = run(b, {Kind::Origin, false, 0}, with(100));
    EXPECT_EQ(r.outcome, Outcome::StepLoss);
    EXPECT_EQ(r.value, fw::origin_not_found);
    EXPECT_EQ(b.times(Pin::XStep, true).size(), std::size_t(fw::origin_travel_limit));
    EXPECT_FALSE(b.motion.position_known());
}

TEST(Motion, CancelStopsAtOnceAndKeepsTheStepsMade) {
    Bench b;
    b.run(move_x(100), with(1000));
    b.advance(10500); // ten pulses made, the eleventh high
    ASSERT_TRUE(b.running());
    b.cancel();
    EXPECT_FALSE(b.motion.busy());
    EXPECT_FALSE(b.motion.outputs() & fw::out_x_step);
    EXPECT_EQ(b.model.x(), 11);
    EXPECT_EQ(b.motion.position(), 11);

    b.run({Kind::PunchAuto, false, 0}, Params{});
    b.advance(3000);
    b.cancel();
    EXPECT_FALSE(b.motion.outputs() & fw::out_punch) << "the punch is released";
}

} // namespace
