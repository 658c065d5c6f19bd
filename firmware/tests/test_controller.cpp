// The controller's side of the wire contract on the host: frames in, reply bytes out, with the
// motion planner and the machine model running in simulated time behind it.
#include "bench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using fw::test::Bench;
using grivo::avr::ModelFaults;

namespace {

class Link {
public:
    explicit Link(ModelFaults faults = {}) : bench(faults), controller(bench) {}

    // Sends `bytes` and lets `ms` of simulated time pass (1 ms at a time, as the main loop
    // polls); returns what the controller sent meanwhile.
    std::string send(const std::string& bytes, double ms = 200) {
        for (char c : bytes) {
            if (!reader.feed(static_cast<uint8_t>(c))) continue;
            if (is_x_move(reader.frame().code)) bench.model.x_move_frame();
            controller.on_frame(reader.frame());
        }
        for (double t = 0; t < ms; ++t) {
            controller.poll();
            bench.advance(1000);
        }
        controller.poll();
        std::string out;
        out.swap(bench.out);
        return out;
    }

    static bool is_x_move(uint16_t code) {
        return code == fw::code('M', 'X') || code == fw::code('M', 'x') ||
               code == fw::code('m', 'X') || code == fw::code('m', 'x');
    }

    Bench bench;
    fw::Controller controller;
    fw::FrameReader reader;
};

struct Exchange {
    std::string sent;
    std::string received;
};

struct ScriptCase {
    const char* name;
    ModelFaults faults;
    std::vector<Exchange> script;
};

class Scripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Scripts, AnswerAsTheHostExpects) {
    Link link(GetParam().faults);
    for (const Exchange& e : GetParam().script)
        EXPECT_EQ(link.send(e.sent), e.received) << "after " << e.sent;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Scripts,
    ::testing::Values(
        // The parameter upload needs no answer; the moves are answered once over.
        ScriptCase{"upload",
                   {},
                   {{"NUxxxxx\nPX01000\nPY00500\nOX00030\nIZ00002\nMZ00012\ncpxxxxx\n", ""},
                    {"MX00020\n", "A"},
                    {"Mx00005\n", "A"},
                    {"MY00040\n", "A"},
                    {"ZGxxxxx\nAGxxxxx\nZZxxxxx\nNUxxxxx\n", ""}}},
        ScriptCase{"readiness", {}, {{"ONxxxxx\n", "A"}}},
        // Sensors: punch down, punch up, linear (X origin), rotary, spare.
        ScriptCase{"sensors",
                   {},
                   {{"VDxxxxx\n", ""},
                    {"\n", "xOxxx"},
                    {"\n", ""},
                    {"PX00500\nMX00001\n", "A"},
                    {"VDxxxxx\n\n", "xOOOx"}}},
        // A step loss: "D", the value on the host's LF, nothing on the LF after it.
        ScriptCase{"stepLoss",
                   {1, 4},
                   {{"PX00500\nMX00010\n", "D"}, {"\n", "00004"}, {"\n", ""}, {"MX00001\n", "A"}}},
        ScriptCase{"origin",
                   {},
                   {{"PX00200\nOX00030\nMX00040\n", "A"}, {"ORxxxxx\n", "A"}, {"oRxxxxx\n", "A"}}},
        // The belt slipped 6 steps: the next search finds the head 6 steps short.
        ScriptCase{"originSeesASlip",
                   {0, 0, 1, 6},
                   {{"PX00200\nOX00030\nORxxxxx\n", "A"},
                    {"MX00040\n", "A"},
                    {"ORxxxxx\n", "D"},
                    {"\n", "00006"},
                    {"\n", ""}}},
        ScriptCase{"punch",
                   {},
                   {{"CZxxxxx\n", "A"}, {"cZxxxxx\n", "C"}, {"IZ00012\nMZ00024\ncZxxxxx\n", "A"}}},
        // A stroke that stays at the bottom: the cycle fails, then nothing moves.
        ScriptCase{"punchStuck",
                   {0, 0, 0, 0, 1},
                   {{"CZxxxxx\n", "C"},
                    {"MY00010\n", "B"},
                    {"MX00010\n", "B"},
                    {"ORxxxxx\n", "B"},
                    {"CZxxxxx\n", "B"},
                    {"ONxxxxx\n", "B"},
                    {"VDxxxxx\n\n", "Oxxxx"}}},
        // The EEPROM: a byte that reads as a reply letter or as the escape is escaped.
        ScriptCase{"eeprom",
                   {},
                   {{"NUxxxxx\nrd00012\n", "\xff"},
                    {"\n", ""},
                    {"NUxxxxx\nwr00065\n", "A"},
                    {"NUxxxxx\nrd00012\n", "\\a"},
                    {"NUxxxxx\nwr00092\n", "A"},
                    {"NUxxxxx\nrd00012\n", "\\\\"},
                    {"NUxxxxx\nwr00304\n", "A"},
                    {"NUxxxxx\nrd01036\n", "0"},
                    {"NUxxxxx\nrd-0012\n", "\xff"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Controller, CommandsQueueInArrivalOrderAndParametersApplyToTheNext) {
    Link link;
    EXPECT_EQ(link.send("PX01000\nMX00010\nPX00100\nMX00010\nMY00001\n", 0), "");
    EXPECT_EQ(link.send("", 100), "AAA");
    const std::vector<double> rises = link.bench.times(grivo::avr::Pin::XStep, true);
    ASSERT_EQ(rises.size(), 20u);
    EXPECT_DOUBLE_EQ(rises[9] - rises[8], 1000) << "the first move keeps its duration";
    EXPECT_DOUBLE_EQ(rises[19] - rises[18], 100) << "the second takes the new one";
}

TEST(Controller, CancelAnswersTheRunningAndQueuedCommandsAtOnce) {
    Link link;
    EXPECT_EQ(link.send("PX01000\nMX01000\nMY00010\nCZxxxxx\n", 50), "");
    EXPECT_EQ(link.send("ZXxxxxx\n", 0), "AAA");
    EXPECT_FALSE(link.bench.running());
    EXPECT_EQ(link.send("", 2000), "") << "nothing more comes for the cancelled commands";
    EXPECT_LT(link.bench.model.x(), 100);
    EXPECT_EQ(link.bench.model.y(), 0);
    EXPECT_EQ(link.send("ZXxxxxx\n"), "") << "nothing to cancel";
}

TEST(Controller, NoCommandStartsBeforeTheHostTookTheLossValue) {
    Link link({1, 3});
    EXPECT_EQ(link.send("PX00500\nMX00010\nMY00005\n"), "D");
    EXPECT_EQ(link.bench.model.y(), 0);
    EXPECT_EQ(link.send("\n"), "00003A");
    EXPECT_EQ(link.bench.model.y(), 5);
}

TEST(Controller, GroupKeepsTheDriversOnBetweenCommands) {
    Link link;
    EXPECT_FALSE(link.controller.group_open());
    link.send("AGxxxxx\n");
    EXPECT_TRUE(link.controller.group_open());
    link.send("MY00010\n", 0);
    EXPECT_TRUE(link.controller.busy());
    link.send("ZGxxxxx\n", 200);
    EXPECT_FALSE(link.controller.group_open());
    EXPECT_FALSE(link.controller.busy());
}

} // namespace
