// The motion planner, compiled for the host and run against the machine model: step pulse
// timing from the parameters, the order of enable, direction and step, lost steps seen by the
// disk, the punch cycles, the origin search.
#include "bench.h"

#include <gtest/gtest.h>

#include <cmath>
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

// X ramps from `px` to `hx` µs a step at `kx` steps/s², Y from `py` to `hy` at `ky`.
Params ramped(int32_t px, int32_t hx, int32_t kx, int32_t py = 7500, int32_t hy = 0,
              int32_t ky = 0) {
    Params p = with(px, py);
    p.hx = hx;
    p.kx = kx;
    p.hy = hy;
    p.ky = ky;
    return p;
}

// The intervals between the rises of `pin`.
std::vector<double> intervals(const Bench& b, Pin pin) {
    const std::vector<double> rises = b.times(pin, true);
    std::vector<double> out;
    for (std::size_t i = 1; i < rises.size(); ++i)
        out.push_back(rises[i] - rises[i - 1]);
    return out;
}

struct RampCase {
    const char* name;
    Params params;
    Command command;
    Pin step;
    double start_us; // the start period, PX or PY
    double top_us;   // the top period; 0: no ramp, every interval at the start period
    double accel;    // steps/s², in the frame's steps
    long long moved; // X (half steps) or Y (steps) after the move
};

class Ramps : public ::testing::TestWithParam<RampCase> {};

// The interval after pulse i of n runs at v(k) = sqrt(v0^2 + 2 a k), k = min(i, n - 2 - i, K),
// within the top speed: the first and the last at the start period, the train symmetric, the
// top reached on a long move. Every step made, none reported lost.
TEST_P(Ramps, AreSymmetricTrapezoidsFromTheStartSpeed) {
    const RampCase& c = GetParam();
    ModelOptions o = quiet_sensors();
    o.x_min = -1000; // room to move back from the origin, and far ahead
    o.x_max = 100000;
    Bench b({}, o);
    const Result r = run(b, c.command, c.params);
    EXPECT_EQ(r.outcome, Outcome::Done);
    EXPECT_EQ(c.step == Pin::XStep ? b.model.x() : b.model.y(), c.moved);
    const std::vector<double> d = intervals(b, c.step);
    const std::size_t n = static_cast<std::size_t>(std::llabs(c.command.steps));
    ASSERT_EQ(d.size(), n - 1);
    if (c.top_us == 0) {
        for (std::size_t i = 0; i < d.size(); ++i)
            EXPECT_DOUBLE_EQ(d[i], c.start_us) << i;
        return;
    }
    const double v0 = 1e6 / c.start_us, vt = 1e6 / c.top_us;
    const double top_index = std::ceil((vt * vt - v0 * v0) / (2 * c.accel));
    EXPECT_DOUBLE_EQ(d.front(), c.start_us);
    EXPECT_DOUBLE_EQ(d.back(), c.start_us);
    double shortest = c.start_us;
    for (std::size_t i = 0; i < d.size(); ++i) {
        EXPECT_DOUBLE_EQ(d[i], d[d.size() - 1 - i]) << i;
        const double k = std::min({double(i), double(d.size() - 1 - i), top_index});
        const double want = std::max(c.top_us, 1e6 / std::sqrt(v0 * v0 + 2 * c.accel * k));
        EXPECT_NEAR(d[i], want, want * 0.01) << i;
        EXPECT_GE(d[i], c.top_us) << i;
        shortest = std::min(shortest, d[i]);
    }
    if (double(d.size() - 1) / 2 >= top_index)
        EXPECT_NEAR(shortest, c.top_us, c.top_us * 0.01) << "the top speed reached";
    else
        EXPECT_GT(shortest, c.top_us * 1.01) << "too short to reach the top";
}

Params chopped_ramp(int32_t pw) {
    Params p = ramped(2000, 700, 15000);
    p.chopped = true;
    p.pw = pw;
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Ramps,
    ::testing::Values(
        RampCase{"x", ramped(2000, 700, 15000), move_x(300), Pin::XStep, 2000, 700, 15000, 600},
        RampCase{"xBack", ramped(2000, 700, 15000), move_x(-300), Pin::XStep, 2000, 700, 15000,
                 -600},
        // Half steps: the start, top and acceleration are in half steps (a motor at 500 to
        // 1,428 full steps a second, 15,000 steps/s²).
        RampCase{"xHalfSteps", ramped(1000, 350, 30000), move_x(500, true), Pin::XStep, 1000, 350,
                 30000, 500},
        // Long enough for min(i, n - 2 - i) to pass 4,457, where the squared speed of that
        // index would no longer fit 32 bits: the plateau keeps the top speed's index.
        RampCase{"xLongPlateau", ramped(1000, 350, 30000), move_x(10000, true), Pin::XStep, 1000,
                 350, 30000, 10000},
        RampCase{"xChopped", chopped_ramp(30), move_x(300), Pin::XStep, 2000, 700, 15000, 600},
        // Too short to reach the top: up and straight down again.
        RampCase{"xShort", ramped(2000, 700, 15000), move_x(9), Pin::XStep, 2000, 700, 15000, 18},
        RampCase{"y",
                 ramped(2000, 700, 15000, 2000, 600, 12000),
                 {Kind::MoveY, false, 300},
                 Pin::YStep,
                 2000,
                 600,
                 12000,
                 300},
        // No ramp: no top speed, no acceleration, or a top no faster than the start speed.
        RampCase{"noTop", ramped(2000, 0, 15000), move_x(20), Pin::XStep, 2000, 0, 0, 40},
        RampCase{"noAcceleration", ramped(2000, 700, 0), move_x(20), Pin::XStep, 2000, 0, 0, 40},
        RampCase{"topSlowerThanStart", ramped(2000, 2500, 15000), move_x(20), Pin::XStep, 2000, 0,
                 0, 40},
        // The other axis's ramp is not this one's.
        RampCase{"yNotByX",
                 ramped(2000, 700, 15000, 2000),
                 {Kind::MoveY, false, 20},
                 Pin::YStep,
                 2000,
                 0,
                 0,
                 20}),
    [](const auto& info) { return std::string(info.param.name); });

// With chopped pulses each pulse of a ramp keeps its share of its own period low.
TEST(Ramps, ChoppedPulsesFollowTheirPeriod) {
    Bench b;
    run(b, move_x(100), chopped_ramp(30));
    const std::vector<double> rises = b.times(Pin::XStep, true);
    const std::vector<double> falls = b.times(Pin::XStep, false);
    ASSERT_EQ(rises.size(), 100u);
    ASSERT_EQ(falls.size(), 100u);
    for (std::size_t i = 0; i + 1 < rises.size(); ++i) {
        const double period = rises[i + 1] - rises[i];
        EXPECT_DOUBLE_EQ(falls[i] - rises[i], std::floor(period * 70 / 100)) << i;
    }
}

struct FastCase {
    const char* name;
    Params params;
    ModelFaults faults;
    Outcome outcome;
    int lost;               // full steps; -1: the motor stalled, the move stopped
    double top_rate = 3000; // the motor's
};

class FastMoves : public ::testing::TestWithParam<FastCase> {};

// 1,786 full steps a second: the motor cannot start at it (600) but runs at it along a ramp it
// can follow (15,000 steps/s² for its 20,000); not along a steeper one, and never past its top.
// The disk counts what the motor missed during a ramp as it does at a steady speed; once it
// shows a stall the pulses stop, and the value is what the move did not make, to the disk's
// resolution (the head taken as far as it can be short of the next edge: four full steps at
// most).
TEST_P(FastMoves, RunAlongARampOnlyAndTheDiskStillCountsTheLosses) {
    const FastCase& c = GetParam();
    ModelOptions o = quiet_sensors();
    o.top_rate = c.top_rate;
    Bench b(c.faults, o);
    Params p = with(2000);
    p.ox = 0;
    ASSERT_EQ(run(b, {Kind::Origin, false, 0}, p).outcome, Outcome::Done);
    b.advance(25000);
    b.edges.clear();
    b.model.x_move_frame();
    const Result r = run(b, move_x(400), c.params);
    EXPECT_EQ(r.outcome, c.outcome);
    const std::size_t sent = b.times(Pin::XStep, true).size();
    const long long made = b.model.x() / 2;
    if (c.lost >= 0) {
        EXPECT_EQ(r.value, uint32_t(c.lost));
        EXPECT_EQ(sent, 400u) << "every pulse is sent";
        EXPECT_EQ(made, 400 - c.lost);
        EXPECT_EQ(b.motion.position(), b.model.x());
        return;
    }
    EXPECT_LT(sent, std::size_t(made + 16)) << "the pulses stop three edges after the last";
    EXPECT_LE(r.value, uint32_t(400 - made));
    EXPECT_GE(r.value, uint32_t(400 - made - 4));
    EXPECT_GE(b.motion.position(), b.model.x());
    EXPECT_LE(b.motion.position(), b.model.x() + 8);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FastMoves,
    ::testing::Values(
        FastCase{"rampFollowed", ramped(1700, 560, 15000), {}, Outcome::Done, 0},
        FastCase{"noRampStalls", with(560), {}, Outcome::StepLoss, -1},
        FastCase{"steeperThanTheMotor", ramped(1700, 560, 40000), {}, Outcome::StepLoss, -1},
        FastCase{"pastTheTop", ramped(1700, 560, 15000), {}, Outcome::StepLoss, -1, 1500},
        // The first 6 pulses lost, then the motor takes up again: counted as on a steady move.
        FastCase{"lossDuringTheRamp", ramped(1700, 560, 15000), {1, 6}, Outcome::StepLoss, 6}),
    [](const auto& info) { return std::string(info.param.name); });

struct YDiskCase {
    const char* name;
    Params params;
    Outcome outcome;
    bool stalls; // the motor stops turning during the move
};

class YDisk : public ::testing::TestWithParam<YDiskCase> {};

// A disk on the Y motor (the spare input), watched once the host asks ("QW"), counts a Y
// advance's losses by the same rule as the X disk: a stall stops the pulses three edges later
// and the value is what the move did not make, to the disk's resolution. Unwatched, a Y move
// answers the pulses it sent, whatever the motor did.
TEST_P(YDisk, CountsTheLossesOfAWatchedAdvance) {
    const YDiskCase& c = GetParam();
    ModelOptions o = quiet_sensors();
    o.y_disk_edges = 50;
    Bench b({}, o);
    Params slow = with(2000);
    slow.watch_y = c.params.watch_y;
    // A first advance at the start speed: the disk's place becomes known.
    ASSERT_EQ(run(b, {Kind::MoveY, false, 40}, slow).outcome, Outcome::Done);
    const long long before = b.model.y();
    ASSERT_EQ(before, 40);
    b.advance(25000);
    b.edges.clear();
    const Result r = run(b, {Kind::MoveY, false, 400}, c.params);
    EXPECT_EQ(r.outcome, c.outcome);
    const std::size_t sent = b.times(Pin::YStep, true).size();
    const long long made = b.model.y() - before;
    if (!c.stalls) {
        EXPECT_EQ(made, 400);
        EXPECT_EQ(r.value, c.params.watch_y ? 0u : 400u);
        return;
    }
    EXPECT_LT(made, 400);
    if (!c.params.watch_y) {
        EXPECT_EQ(sent, 400u) << "nothing watches the motor: every pulse goes";
        EXPECT_EQ(r.value, 400u) << "the pulses sent";
        return;
    }
    EXPECT_LT(sent, std::size_t(made + 16)) << "the pulses stop three edges after the last";
    EXPECT_LE(r.value, uint32_t(400 - made));
    EXPECT_GE(r.value, uint32_t(400 - made - 4));
}

Params watched(Params p, bool on = true) {
    p.watch_y = on;
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Table, YDisk,
    ::testing::Values(
        YDiskCase{"rampFollowed", watched(ramped(2000, 0, 0, 2000, 560, 15000)), Outcome::Done,
                  false},
        YDiskCase{"noRampStalls", watched(with(2000, 560)), Outcome::StepLoss, true},
        YDiskCase{"steeperThanTheMotor", watched(ramped(2000, 0, 0, 2000, 560, 40000)),
                  Outcome::StepLoss, true},
        YDiskCase{"unwatchedRampFollowed", watched(ramped(2000, 0, 0, 2000, 560, 15000), false),
                  Outcome::Done, false},
        YDiskCase{"unwatchedStallUnseen", watched(with(2000, 560), false), Outcome::Done, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The origin search looks for the sensor at the start speed and ramps on its way to the
// cardboard edge.
TEST(Ramps, OriginSearchRampsOnlyToTheEdge) {
    Bench b;
    Params p = ramped(1700, 560, 15000);
    p.ox = 300;
    b.model.x_move_frame();
    ASSERT_EQ(run(b, move_x(40), with(1700)).outcome, Outcome::Done);
    b.edges.clear();
    const Result r = run(b, {Kind::Origin, false, 0}, p);
    EXPECT_EQ(r.outcome, Outcome::Done);
    EXPECT_EQ(b.model.x(), 600);
    EXPECT_TRUE(b.motion.position_known());
    const std::vector<double> d = intervals(b, Pin::XStep);
    ASSERT_GT(d.size(), 340u);
    for (std::size_t i = 0; i < 40; ++i)
        EXPECT_DOUBLE_EQ(d[i], 1700) << "towards the sensor, " << i;
    EXPECT_NEAR(*std::min_element(d.begin(), d.end()), 560, 6) << "to the edge";
}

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
    uint32_t lost;      // in the frame's units
    long long x;        // where the head ends, half steps
    std::size_t pulses; // sent
};

class Losses : public ::testing::TestWithParam<LossCase> {};

// The disk shows how far the motor turned: one edge every eight half steps (four full steps),
// so in half steps one edge every eight pulses, in full steps every four. An origin search
// first, as the host makes it, tells the firmware where the motor stands between two edges.
// No edge for three edges' worth of pulses is a stall: the move stops there.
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
    EXPECT_EQ(b.times(Pin::XStep, true).size(), c.pulses);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Losses,
    ::testing::Values(
        LossCase{"none", {}, false, false, 2000, Outcome::Done, 0, 80, 40},
        LossCase{"noneInHalfSteps", {}, false, true, 1000, Outcome::Done, 0, 40, 40},
        LossCase{"lost6", {1, 6}, false, false, 2000, Outcome::StepLoss, 6, 68, 40},
        LossCase{"lost12InHalfSteps", {1, 12}, false, true, 1000, Outcome::StepLoss, 12, 28, 40},
        // Every step lost: the disk never turned; the move stops after twelve pulses, and
        // all it can tell is that the motor did not reach the next edge, two full steps ahead.
        LossCase{"lostAll", {1, 45}, false, false, 2000, Outcome::StepLoss, 38, 0, 11},
        // Twelve full steps lost in a row: as long without an edge as a stall, though the
        // motor would have taken up again.
        LossCase{"lost12", {1, 12}, false, false, 2000, Outcome::StepLoss, 38, 0, 11},
        // Too fast to start at (1000 full steps a second): one step, then a stall.
        LossCase{"tooFast", {}, false, false, 1000, Outcome::StepLoss, 38, 2, 11},
        LossCase{"unseenInTwoSensorMode", {1, 12}, true, false, 2000, Outcome::Done, 0, 56, 40},
        // A slipping belt turns the motor: only the origin search sees it.
        LossCase{"slip", {0, 0, 1, 5}, false, false, 2000, Outcome::Done, 0, 70, 40}),
    [](const auto& info) { return std::string(info.param.name); });

struct RunOnCase {
    const char* name;
    bool half;
    bool back; // the move after the run-on goes the other way
};

class RunOn : public ::testing::TestWithParam<RunOnCase> {};

// The head coasts on four full steps past the end of a move: the next move meets the disk's
// edges early (or, turning back, late) and answers "D" with the steps the head was ahead, in the
// frame's units; counted where the head stands (to a half step when the first pulse back
// crosses the edge the head coasted past before its reading shows it), the next search finds
// no slip.
TEST_P(RunOn, AHeadAheadOfItsPulsesIsReported) {
    const RunOnCase& c = GetParam();
    ModelFaults f;
    f.emballement = 1;
    Bench b(f);
    Params p = with(c.half ? 1000 : 2000);
    p.ox = 30;
    ASSERT_EQ(run(b, {Kind::Origin, c.half, 0}, p).outcome, Outcome::Done);
    b.model.x_move_frame();
    EXPECT_EQ(run(b, move_x(40, c.half), p).outcome, Outcome::Done) << "over before the run-on";
    b.advance(25000);
    const long long coasted = b.model.x();
    EXPECT_EQ(coasted, (c.half ? 30 + 40 : 60 + 80) + 8);
    b.model.x_move_frame();
    const Result r = run(b, move_x(c.back ? -40 : 40, c.half), p);
    EXPECT_EQ(r.outcome, Outcome::StepLoss);
    EXPECT_EQ(r.value, c.half ? 8u : 4u);
    EXPECT_NEAR(b.motion.position(), b.model.x(), 1);
    b.advance(25000);
    const Result search = run(b, {Kind::Origin, c.half, 0}, p);
    EXPECT_EQ(search.outcome, Outcome::Done) << search.value;
}

INSTANTIATE_TEST_SUITE_P(Table, RunOn,
                         ::testing::Values(RunOnCase{"fullSteps", false, false},
                                           RunOnCase{"fullStepsBack", false, true},
                                           RunOnCase{"halfSteps", true, false},
                                           RunOnCase{"halfStepsBack", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Many moves of every length, both ways, in both modes, on sensors that bounce, 25 ms apart as
// the host sends them: the disk never reports a loss that did not happen, and the position the
// firmware keeps is the head's.
// Along ramps too (up to 1,786 full steps a second), and back to back, as the streamed mode
// sends them.
TEST(Motion, CleanMovesNeverReportALoss) {
    for (bool fast : {false, true}) {
        ModelOptions o; // bouncing edges
        o.glitch_us = 0;
        Bench b({}, o);
        ASSERT_EQ(run(b, {Kind::Origin, false, 0}, with(2000)).outcome, Outcome::Done);
        const int32_t lengths[] = {1, 3, 7, 4, 13, 2, 8, 5, 21, 6, 9, 16, 11, 1, 30, 12, 3, 17};
        int i = 0;
        for (int32_t n : lengths) {
            const bool half = i % 3 == 1;
            const bool back = i % 2 == 1 && b.model.x() > 2 * n + 10;
            // Back to back, the step duration stays that of the frames' units: a full step
            // right after a half step at the same duration is no faster than the train.
            const Params p = fast ? ramped(1700, 560, 15000) : with(half ? 1000 : 2000);
            const Result r = run(b, move_x(back ? -n : n, half), p);
            EXPECT_EQ(r.outcome, Outcome::Done) << "move " << i << " of " << n << ", " << fast;
            EXPECT_EQ(b.motion.position(), b.model.x()) << "move " << i << ", " << fast;
            b.advance(fast ? 0 : 25000);
            ++i;
        }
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
// the rest sensor sees its first 5 %. A sensor is believed after four readings 125 µs apart.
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
        PunchCase{"autoDefault", Kind::PunchAuto, 2, 12, false, 0, false, Outcome::Done, 1, 10379},
        PunchCase{"autoDefaultRealistic", Kind::PunchAuto, 2, 12, false, 0, true, Outcome::Done, 1,
                  10379},
        PunchCase{"autoBoundTooShort", Kind::PunchAuto, 2, 5, false, 0, false, Outcome::CycleFailed,
                  0, 5000},
        PunchCase{"autoStuckAtBottom", Kind::PunchAuto, 2, 12, false, 1, false,
                  Outcome::CycleFailed, 1, 10379},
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
        // The punch needs 2 ms before it moves and 8 ms down: a pulse of 9 ms moves it most of
        // the way, back at rest "A", and no hole; 10 ms makes one.
        PunchCase{"twoSensorsNineMsNoHole", Kind::PunchFixed, 9, 12, true, 0, false, Outcome::Done,
                  0, 9000},
        PunchCase{"twoSensorsTenMsAHole", Kind::PunchFixed, 10, 12, true, 0, false, Outcome::Done,
                  1, 10000},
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

TEST(Motion, AStopWithoutARampIsAtOnceAndKeepsTheStepsMade) {
    Bench b;
    b.run(move_x(100), with(2000));
    b.advance(setup_us + 10 * 2000 + 500); // ten pulses made, the eleventh high
    ASSERT_TRUE(b.running());
    EXPECT_TRUE(b.stop());
    EXPECT_FALSE(b.motion.busy());
    EXPECT_FALSE(b.motion.edge() & fw::out_x_step);
    EXPECT_EQ(b.model.x(), 22);
    EXPECT_EQ(b.motion.position(), 22);

    b.run({Kind::MoveY, false, 100}, with(2000, 2000));
    b.advance(setup_us + 4 * 2000 + 500);
    EXPECT_TRUE(b.stop());
    Outcome o;
    uint32_t made = 0;
    ASSERT_TRUE(b.finished(o, made));
    EXPECT_EQ(made, 5u) << "the steps the advance made";
    EXPECT_EQ(b.model.y(), 5);

    b.run({Kind::PunchAuto, false, 0}, Params{});
    b.advance(3000);
    b.stop();
    EXPECT_FALSE(b.motion.edge() & fw::out_punch) << "the punch is released";
}

struct StopCase {
    const char* name;
    Kind kind;
    std::size_t after; // pulses made when the stop comes
    bool cut;          // it ends before its 600 steps
};

class StopAlongTheRamp : public ::testing::TestWithParam<StopCase> {};

// A ramped move of 600 steps stopped while it speeds up, at its top speed, or already slowing
// down: it slows down along its ramp to the start speed, one speed index a step, and the motor
// stops where the pulses leave it, without running on.
TEST_P(StopAlongTheRamp, EndsAtTheStartSpeedWhereThePulsesLeaveIt) {
    const StopCase& c = GetParam();
    const bool x = c.kind == Kind::MoveX;
    const Pin step = x ? Pin::XStep : Pin::YStep;
    Bench b;
    b.run({c.kind, false, 600}, ramped(1700, 560, 15000, 1700, 560, 15000));
    while (b.running() && b.times(step, true).size() < c.after)
        b.advance(50);
    ASSERT_TRUE(b.running());
    EXPECT_TRUE(b.stop());
    EXPECT_TRUE(b.settle());
    Outcome o;
    uint32_t v = 0;
    ASSERT_TRUE(b.finished(o, v));
    const std::vector<double> d = intervals(b, step);
    ASSERT_GE(d.size(), c.after);
    EXPECT_EQ(d.size() < 599u, c.cut) << d.size() + 1 << " pulses";
    for (std::size_t i = c.after; i < d.size(); ++i)
        EXPECT_GE(d[i], d[i - 1]) << "slowing down, " << i;
    EXPECT_DOUBLE_EQ(d.back(), 1700);
    const double top = *std::min_element(d.begin(), d.end());
    const std::size_t down = d.size() - c.after;
    EXPECT_LE(down,
              std::size_t(std::ceil((1e12 / (top * top) - 1e12 / (1700.0 * 1700)) / (2 * 15000))) +
                  3)
        << "no longer than the ramp down from its speed";
    b.advance(100000);
    const long long pulses = static_cast<long long>(d.size() + 1);
    if (x) {
        EXPECT_EQ(b.model.x(), 2 * pulses) << "no run-on";
        EXPECT_EQ(b.motion.position(), b.model.x());
    } else {
        EXPECT_EQ(b.model.y(), pulses) << "no run-on";
        EXPECT_EQ(v, uint32_t(pulses)) << "the steps the advance made";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StopAlongTheRamp,
                         ::testing::Values(StopCase{"xSpeedingUp", Kind::MoveX, 30, true},
                                           StopCase{"xAtTheTop", Kind::MoveX, 300, true},
                                           StopCase{"xSlowingDown", Kind::MoveX, 560, false},
                                           StopCase{"ySpeedingUp", Kind::MoveY, 30, true},
                                           StopCase{"yAtTheTop", Kind::MoveY, 300, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
