// The harness's own logic: program images, and the machine model: drivers, steppers, the head
// between its stops, the disk, the punch, the sensors, holes and pulse-train lines.
#include "chip.h"
#include "machine_model.h"
#include "program_image.h"

#include <gtest/gtest.h>

#include <string>

using namespace grivo::avr;

namespace {

struct HexCase {
    const char* name;
    std::string text;
    bool ok;
    std::uint32_t lowest;
    std::uint32_t address; // a byte to check
    int value;
};

class IntelHex : public ::testing::TestWithParam<HexCase> {};

TEST_P(IntelHex, PlacesDataRecordsAndRefusesBadOnes) {
    const HexCase& c = GetParam();
    FlashImage image = erased_flash();
    std::uint32_t lowest = 0;
    std::string error;
    EXPECT_EQ(read_intel_hex(c.text, image, lowest, error), c.ok) << error;
    if (!c.ok) {
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(lowest, c.lowest);
    EXPECT_EQ(image.at(c.address), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IntelHex,
    ::testing::Values(
        HexCase{"data", ":0400100001020304E2\n:00000001FF\n", true, 0x10, 0x12, 3},
        HexCase{"crlf", ":0400100001020304E2\r\n:00000001FF\r\n", true, 0x10, 0x13, 4},
        HexCase{"linearBase", ":020000040000FA\n:027E0000AA5581\n:00000001FF\n", true, 0x7E00,
                0x7E01, 0x55},
        HexCase{"segmentBase", ":0200000207E015\n:01000000AA55\n:00000001FF\n", true, 0x7E00,
                0x7E00, 0xAA},
        HexCase{"startAddressSkipped", ":0400000300007E007B\n:01000000AA55\n", true, 0, 0, 0xAA},
        // A stray record past the flash (as in a bootloader image) and the EEPROM section.
        HexCase{"beyondFlashSkipped", ":04801000FF270994A9\n:01000000AA55\n", true, 0, 0, 0xAA},
        HexCase{"badChecksum", ":0400100001020304E3\n", false, 0, 0, 0},
        HexCase{"badDigit", ":04001000010203G4E2\n", false, 0, 0, 0},
        HexCase{"noColon", "0400100001020304E2\n", false, 0, 0, 0},
        HexCase{"wrongLength", ":0500100001020304E1\n", false, 0, 0, 0},
        HexCase{"pastTheEnd", ":047FFE000102030475\n", false, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BootSection, SmallestThatHoldsTheBootloader) {
    EXPECT_EQ(boot_start_for(0x7E00), 0x7E00u); // optiboot, 512 bytes
    EXPECT_EQ(boot_start_for(0x7800), 0x7800u); // ATmegaBOOT, 2 KiB
    EXPECT_EQ(boot_start_for(0x7A10), 0x7800u);
    EXPECT_EQ(boot_start_for(0x7000), 0x7000u);
    EXPECT_EQ(boot_start_for(0x6FFF), 0u) << "larger than any boot section";
}

// Drives the model's pins the way a firmware does.
class Pins {
public:
    explicit Pins(MachineModel& m) : m_(m) {}
    void enable(double t) { m_.pin(Pin::Enable, true, t); }
    void disable(double t) { m_.pin(Pin::Enable, false, t); }
    // `n` X pulses from `t`, `period` apart, each `high` long.
    double pulses(int n, double t, double period, double high = 10, Pin step = Pin::XStep) {
        for (int i = 0; i < n; ++i) {
            m_.pin(step, true, t + i * period);
            m_.pin(step, false, t + i * period + high);
        }
        return t + n * period;
    }

private:
    MachineModel& m_;
};

constexpr double slow_us = 2000; // 500 full steps a second: below the start rate

// The X driver enabled and its direction set towards plus, the first pulse at 100 µs.
Pins forward_from_rest(MachineModel& m) {
    Pins p(m);
    p.enable(0);
    m.pin(Pin::XDir, true, 10);
    p.pulses(1, 100, 0);
    return p;
}

TEST(MachineModel, StepsMoveTheHeadInHalfStepsAndTheDiskEveryFourFullSteps) {
    MachineModel m;
    Pins p(m);
    EXPECT_EQ(m.inputs(0), 0b00010) << "at rest, at the origin; the spare input is not driven";
    p.enable(0);
    m.pin(Pin::XDir, true, 10);
    // The motor stands half-way between two edges of its disk (four half steps to the next).
    double t = p.pulses(1, 100, slow_us);
    EXPECT_EQ(m.x(), 2);
    EXPECT_EQ(m.inputs(t), 0b00110) << "off the origin; no edge of the disk yet";
    t = p.pulses(1, t, slow_us);
    EXPECT_EQ(m.inputs(t), 0b01110) << "an edge";
    t = p.pulses(4, t, slow_us);
    EXPECT_EQ(m.inputs(t), 0b00110) << "the next one, four full steps on";
    m.pin(Pin::XHalf, true, t);
    t = p.pulses(7, t + 100, slow_us / 2);
    EXPECT_EQ(m.inputs(t), 0b00110) << "seven half steps: not yet";
    t = p.pulses(1, t, slow_us / 2);
    EXPECT_EQ(m.x(), 20);
    EXPECT_EQ(m.inputs(t), 0b01110) << "eight half steps: the next edge";
    m.advance(t + 100000);
    EXPECT_EQ(m.take_trains(), (std::vector<std::string>{"X 6 2000.0 10.0 plein 2000.0 10.0",
                                                         "X 8 1000.0 10.0 demi 1000.0 10.0"}));
}

// A machine with a disk on its Y motor drives the spare input with it: an edge every four
// full steps of Y, the first half-way; a stalled Y motor leaves it still. Without one the
// spare input is not driven.
TEST(MachineModel, TheYDiskTurnsWithTheYMotorOnTheSpareInput) {
    grivo::avr::ModelOptions o;
    o.y_disk_edges = 50;
    MachineModel m({}, o);
    Pins p(m);
    EXPECT_EQ(m.inputs(0) & 0b10000, 0) << "half-way between two edges, low";
    p.enable(0);
    m.pin(Pin::YDir, true, 10);
    double t = p.pulses(1, 100, slow_us, 10, Pin::YStep);
    EXPECT_EQ(m.inputs(t) & 0b10000, 0);
    t = p.pulses(1, t, slow_us, 10, Pin::YStep);
    EXPECT_EQ(m.inputs(t) & 0b10000, 0b10000) << "the first edge, two steps on";
    t = p.pulses(4, t, slow_us, 10, Pin::YStep);
    EXPECT_EQ(m.inputs(t) & 0b10000, 0) << "the next, four steps on";
    EXPECT_EQ(m.y(), 6);
    // 200 µs a step from rest: the first pulse starts the motor, the next come far above its
    // start rate: it stalls, and the disk stays where that first step left it.
    t = p.pulses(20, t + 50000, 200, 10, Pin::YStep);
    EXPECT_EQ(m.y(), 7);
    EXPECT_EQ(m.inputs(t) & 0b10000, 0);

    MachineModel plain;
    Pins q(plain);
    q.enable(0);
    plain.pin(Pin::YDir, true, 10);
    const double u = q.pulses(8, 100, slow_us, 10, Pin::YStep);
    EXPECT_EQ(plain.inputs(u) & 0b10000, 0) << "no Y disk: the spare input is not driven";
}

// The last of four pulses comes 12 µs late behind an interrupt (its fall on time): the averages
// of the train move, its medians do not.
TEST(MachineModel, TheMediansOfATrainStandOneLateEdge) {
    MachineModel m;
    m.pin(Pin::Enable, true, 0);
    m.pin(Pin::YDir, true, 10);
    for (const double rise : {100.0, 1900.0, 3700.0, 5512.0}) {
        m.pin(Pin::YStep, true, rise);
        m.pin(Pin::YStep, false, (rise > 5500 ? 5500.0 : rise) + 900);
    }
    m.advance(100000);
    EXPECT_EQ(m.take_trains(), std::vector<std::string>{"Y 4 1804.0 897.0 plein 1800.0 900.0"});
}

struct DriverCase {
    const char* name;
    double enable_at; // < 0: never enabled
    double dir_at;
    double first_rise;
    double high;
    long long x; // after two pulses
};

class Driver : public ::testing::TestWithParam<DriverCase> {};

// A step only while enabled, with the direction taken 5 µs after the enable and set 5 µs before
// the step, and a pulse of at least 2.5 µs.
TEST_P(Driver, TakesAStepOnlyWithinItsTimings) {
    const DriverCase& c = GetParam();
    MachineModel m;
    Pins p(m);
    if (c.enable_at >= 0) p.enable(c.enable_at);
    m.pin(Pin::XDir, true, c.dir_at);
    p.pulses(2, c.first_rise, slow_us, c.high);
    EXPECT_EQ(m.x(), c.x);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Driver,
    ::testing::Values(DriverCase{"inTime", 0, 20, 40, 10, 4},
                      DriverCase{"disabled", -1, 20, 40, 10, 0},
                      // Enabled after the direction: the driver takes it 5 µs after the enable.
                      DriverCase{"enabledAfterTheDirection", 30, 20, 38, 10, 2},
                      DriverCase{"directionTooLate", 0, 37, 40, 10, 2},
                      DriverCase{"pulseTooShort", 0, 20, 40, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct RateCase {
    const char* name;
    std::vector<double> periods; // between the pulses, µs (full steps)
    long long steps;             // made, once the motor has stopped
};

class Rates : public ::testing::TestWithParam<RateCase> {};

// The motor starts at up to 600 full steps a second, goes faster only along a ramp of at most
// 20,000 steps/s², never above 3,000 steps a second, and above its start rate slows down no
// faster than it speeds up.
TEST_P(Rates, AboveTheStartRateOnlyAlongARamp) {
    MachineModel m;
    Pins p = forward_from_rest(m);
    double t = 100;
    for (double period : GetParam().periods) {
        t += period;
        p.pulses(1, t, 0);
    }
    m.advance(t + 100000);
    EXPECT_EQ(m.x(), 2 * GetParam().steps);
}

// Periods from `from` steps a second (a rate the motor starts at) up to `to`.
std::vector<double> ramp(double from, double to, int n) {
    std::vector<double> out{1e6 / from};
    double rate = from;
    for (int i = 1; i < n; ++i) {
        rate = std::min(to, rate + 15000.0 / rate); // 15,000 steps/s² at most
        out.push_back(1e6 / rate);
    }
    return out;
}

// Up the ramp, then down the same one.
std::vector<double> up_and_down(double from, double to, int n) {
    std::vector<double> out = ramp(from, to, n);
    out.insert(out.end(), out.rbegin(), out.rend());
    return out;
}

// Up the ramp, then `then` (µs apart).
std::vector<double> ramp_then(std::vector<double> then) {
    std::vector<double> out = ramp(580, 2000, 199);
    out.insert(out.end(), then.begin(), then.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Rates,
    ::testing::Values(RateCase{"atTheStartRate", std::vector<double>(9, 1700), 10},
                      // 1,000 steps/s without a ramp: a stall after the first step.
                      RateCase{"tooFastToStart", std::vector<double>(9, 1000), 1},
                      RateCase{"rampUpAndDown", up_and_down(580, 2000, 199), 399},
                      // Pulses that stop at 2,000 steps/s: the motor runs on four full steps.
                      RateCase{"rampThenStop", ramp(580, 2000, 199), 200 + 4},
                      // Slowed at once to 1,000 steps/s: it runs on, then has stalled, and
                      // follows again at a rate it can start at.
                      RateCase{"rampThenSuddenSlowDown", ramp_then({1000, 1000, 1000, 2000, 2000}),
                               200 + 4 + 2},
                      // Stalled, it follows again once the pulses come slowly enough.
                      RateCase{"stallThenSlower", {1000, 1000, 1000, 2000, 2000}, 3},
                      // At the start rate (1,666.7 µs), an edge up to 50 µs early is all one to
                      // the motor, starting or stopping; a steady train faster than that stalls.
                      RateCase{"firstIntervalShortAtTheStartRate",
                               {1620, 1667, 1667, 1667, 1667, 1667, 1667, 1667, 1667},
                               10},
                      RateCase{"lastIntervalShortAtTheStartRate",
                               {1667, 1667, 1667, 1667, 1667, 1667, 1667, 1667, 1620},
                               10},
                      RateCase{"steadilyPastTheJitter", std::vector<double>(9, 1610), 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The cardboard's motor too; and a driver switched off while its motor runs fast lets it run
// on at once.
TEST(MachineModel, AFastMotorReleasedRunsOn) {
    for (bool released : {false, true}) {
        MachineModel m;
        Pins p(m);
        p.enable(0);
        m.pin(Pin::YDir, true, 10);
        double t = 100;
        p.pulses(1, t, 0, 10, Pin::YStep);
        for (double period : ramp(580, 2000, 99)) {
            t += period;
            p.pulses(1, t, 0, 10, Pin::YStep);
        }
        if (released) p.disable(t + 50);
        EXPECT_EQ(m.y(), released ? 100 + 4 : 100) << released;
        m.advance(t + 100000);
        EXPECT_EQ(m.y(), 100 + 4) << released;
    }
}

// The scripted run-on: once the K-th X move's pulses have ended, the head and its disk go on
// four full steps in the way it went; the other moves stop with their pulses.
TEST(MachineModel, AScriptedRunOnTakesTheHeadPastItsLastPulse) {
    ModelFaults f;
    f.emballement = 2;
    MachineModel m(f);
    Pins p = forward_from_rest(m);
    m.x_move_frame();
    double t = p.pulses(10, 100 + slow_us, slow_us);
    m.advance(t + 100000);
    EXPECT_EQ(m.x(), 2 + 20) << "the first move stops with its pulses";
    m.x_move_frame();
    m.pin(Pin::XDir, false, t + 100000);
    t = p.pulses(5, t + 100100, slow_us);
    EXPECT_EQ(m.x(), 22 - 10);
    m.advance(t + 100000);
    EXPECT_EQ(m.x(), 22 - 10 - 8) << "the second runs on";
}

TEST(MachineModel, RampBeyondTheTopStallsThere) {
    MachineModel m;
    Pins p = forward_from_rest(m);
    double t = 100;
    int made_below_top = 1;
    for (double period : ramp(580, 4000, 399)) {
        t += period;
        const long long before = m.x();
        p.pulses(1, t, 0);
        if (1e6 / period <= 3000 && m.x() > before) ++made_below_top;
    }
    EXPECT_GT(made_below_top, 100) << "followed up to the top speed";
    EXPECT_LT(m.x(), 2 * 350) << "and lost the steps above it";
}

TEST(MachineModel, TheEndStopsBlockTheMotorAndItsDisk) {
    ModelOptions o;
    o.x_max = 20;
    MachineModel m({}, o);
    Pins p(m);
    p.enable(0);
    m.pin(Pin::XDir, true, 10);
    double t = p.pulses(30, 100, slow_us);
    EXPECT_EQ(m.x(), 20);
    const std::uint8_t at_stop = m.inputs(t);
    t = p.pulses(12, t, slow_us);
    EXPECT_EQ(m.inputs(t), at_stop) << "the disk does not turn either";
    m.pin(Pin::XDir, false, t);
    t = p.pulses(120, t + 100, slow_us);
    EXPECT_EQ(m.x(), o.x_min) << "the other stop, past the origin sensor";
}

TEST(MachineModel, PunchMovesAfterItsDelayAndMakesOneHoleAtTheBottom) {
    MachineModel m;
    m.pin(Pin::Enable, true, 0);
    m.pin(Pin::YDir, true, 0);
    m.pin(Pin::YStep, true, 100);
    m.pin(Pin::YStep, false, 110);
    m.pin(Pin::Punch, true, 1000);
    m.advance(2900);
    EXPECT_EQ(m.punch_travel(), 0) << "not yet moving";
    m.advance(3000 + 4000);
    EXPECT_EQ(m.inputs(7000) & 0b11, 0) << "half-way: neither sensor";
    EXPECT_TRUE(m.take_holes().empty());
    m.advance(3000 + 8000 + 500);
    EXPECT_EQ(m.inputs(11500) & 0b11, 0b01) << "at the bottom";
    const std::vector<ModelHole> holes = m.take_holes();
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_EQ(holes[0].x, 0);
    EXPECT_EQ(holes[0].y, 1);
    m.pin(Pin::Punch, false, 12000);
    m.advance(12000 + 8000 + 500);
    EXPECT_EQ(m.inputs(20500) & 0b11, 0b10) << "back at rest";
    EXPECT_TRUE(m.take_holes().empty());
}

TEST(MachineModel, ASolenoidPulseShorterThanTheDelayMovesNothing) {
    MachineModel m;
    m.pin(Pin::Punch, true, 0);
    m.pin(Pin::Punch, false, 1999);
    m.advance(20000);
    EXPECT_EQ(m.punch_travel(), 0);
    EXPECT_TRUE(m.take_holes().empty());
}

// The solenoid's switching reads on every sensor for 50 µs; an edge chatters for 300 µs.
TEST(MachineModel, SensorsGlitchAndBounce) {
    MachineModel m;
    const std::uint8_t rest = m.inputs(0);
    m.pin(Pin::Punch, true, 1000);
    EXPECT_EQ(m.inputs(1010), static_cast<std::uint8_t>(rest ^ 0x0F)) << "the glitch";
    EXPECT_EQ(m.inputs(1060), rest) << "gone";
    EXPECT_DOUBLE_EQ(m.next_change(1010), 1050);
    // The punch leaves the rest zone 400 µs after it starts moving (2 ms after the drive).
    const double leaves = 1000 + 2000 + 400 + 1;
    EXPECT_DOUBLE_EQ(m.next_change(2000), 3000) << "the punch starts moving";
    m.advance(leaves);
    std::vector<bool> up;
    for (double t = leaves; t < leaves + 360; t += 60)
        up.push_back(m.inputs(t) & 0b10);
    EXPECT_EQ(up, (std::vector<bool>{false, true, false, true, false, false}))
        << "settled low after 300 µs";
}

} // namespace
