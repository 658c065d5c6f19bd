// The controller's side of the wire contract on the host: frames in, reply bytes out, with the
// motion planner and the machine model running in simulated time behind it.
#include "bench.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using fw::test::Bench;
using grivo::avr::ModelFaults;

namespace {

std::string fw_value(long long v) {
    char text[5];
    fw::value_text(static_cast<uint32_t>(v), text);
    return std::string(text, 5);
}

class Link {
public:
    explicit Link(ModelFaults faults = {},
                  grivo::avr::ModelOptions options = fw::test::quiet_sensors())
        : bench(faults, options), controller(bench) {}

    // Sends `bytes` and lets `ms` of simulated time pass, polling every 50 µs (the main loop
    // wakes at every interrupt: a command over is collected at once); returns what the
    // controller sent meanwhile.
    std::string send(const std::string& bytes, double ms = 200) {
        for (char c : bytes) {
            controller.heard(now());
            if (!reader.feed(static_cast<uint8_t>(c), now())) continue;
            if (is_x_move(reader.frame().code)) bench.model.x_move_frame();
            controller.on_frame(reader.frame());
        }
        for (double t = 0; t < ms * 20; ++t) {
            controller.poll();
            controller.watch_line(now());
            bench.advance(50);
        }
        controller.poll();
        controller.watch_line(now());
        std::string out;
        out.swap(bench.out);
        return out;
    }

    // The board's millisecond clock.
    uint16_t now() const { return static_cast<uint16_t>(bench.t / 1000); }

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
        EXPECT_EQ(link.send(e.sent, 1000), e.received) << "after " << e.sent;
}

// The parameters as the host uploads them, slow enough for the motors to start at.
const std::string upload = "NUxxxxx\nPX02000\nPY02000\nOX00030\nIZ00002\nMZ00012\ncpxxxxx\n";

INSTANTIATE_TEST_SUITE_P(
    Table, Scripts,
    ::testing::Values(
        // The parameter upload needs no answer; the moves are answered once over.
        ScriptCase{"upload",
                   {},
                   {{upload, ""},
                    {"MX00020\n", "A"},
                    {"Mx00005\n", "A"},
                    {"MY00040\n", "A"},
                    {"ZGxxxxx\nAGxxxxx\nZZxxxxx\nNUxxxxx\n", ""}}},
        // After a reset: not ready, and nothing moves, until the parameters came again. The
        // chopped pulses are not needed: a host that leaves them off sends neither PW nor Pw.
        ScriptCase{"notReadyBeforeTheUpload",
                   {},
                   {{"ONxxxxx\n", "B"},
                    {"MX00010\n", "B"},
                    {"CZxxxxx\n", "B"},
                    {"NUxxxxx\nPX02000\nPY02000\nOX00030\nIZ00002\nMZ00012\n", ""},
                    {"ONxxxxx\n", "B"},
                    {"ORxxxxx\n", "B"},
                    {"cpxxxxx\n", ""},
                    {"ONxxxxx\n", "A"},
                    {"MX00010\n", "A"}}},
        // Sensors: punch down, punch up, linear (X origin), rotary, spare (its pull-up).
        ScriptCase{"sensors",
                   {},
                   {{upload, ""},
                    {"VDxxxxx\n", ""},
                    {"\n", "xOxxO"},
                    {"\n", ""},
                    {"MX00002\n", "A"},
                    {"VDxxxxx\n\n", "xOOOO"}}},
        // A step loss: "D", the value on the host's LF, nothing on the LF after it. The origin
        // search first, so that the disk's place is known.
        ScriptCase{"stepLoss",
                   {1, 4},
                   {{upload + "ORxxxxx\n", "A"},
                    {"MX00010\n", "D"},
                    {"\n", "00004"},
                    {"\n", ""},
                    {"MX00001\n", "A"}}},
        ScriptCase{"stepLossInHalfSteps",
                   {1, 6},
                   {{upload + "PX01000\noRxxxxx\n", "A"}, {"mX00030\n", "D"}, {"\n", "00006"}}},
        ScriptCase{
            "origin", {}, {{upload + "MX00040\n", "A"}, {"ORxxxxx\n", "A"}, {"oRxxxxx\n", "A"}}},
        // The belt slipped 6 steps: the next search finds the head 6 steps short.
        ScriptCase{"originSeesASlip",
                   {0, 0, 1, 6},
                   {{upload + "ORxxxxx\n", "A"},
                    {"MX00040\n", "A"},
                    {"ORxxxxx\n", "D"},
                    {"\n", "00006"},
                    {"\n", ""}}},
        ScriptCase{"punch",
                   {},
                   {{upload + "CZxxxxx\n", "A"},
                    {"cZxxxxx\n", "C"},
                    {"IZ00012\nMZ00024\ncZxxxxx\n", "A"}}},
        // A pulse of 0, or one too short to move the punch, is no hole: "C" in both modes.
        ScriptCase{"punchThatNeverLeftRest",
                   {},
                   {{upload + "CPxxxxx\nIZ00000\ncZxxxxx\n", "C"},
                    {"IZ00002\ncZxxxxx\n", "C"},
                    {"cpxxxxx\nIZ00000\ncZxxxxx\n", "C"}}},
        // A stroke that stays at the bottom: the cycle fails, then nothing moves.
        ScriptCase{"punchStuck",
                   {0, 0, 0, 0, 1},
                   {{upload + "CZxxxxx\n", "C"},
                    {"MY00010\n", "B"},
                    {"MX00010\n", "B"},
                    {"ORxxxxx\n", "B"},
                    {"CZxxxxx\n", "B"},
                    {"ONxxxxx\n", "B"},
                    {"VDxxxxx\n\n", "OxxxO"}}},
        // The EEPROM: the byte itself, whatever it is, a reply letter included.
        ScriptCase{"eeprom",
                   {},
                   {{"NUxxxxx\nrd00012\n", "\xff"},
                    {"\n", ""},
                    {"NUxxxxx\nwr00065\n", "A"},
                    {"NUxxxxx\nrd00012\n", "A"},
                    {"NUxxxxx\nwr00092\n", "A"},
                    {"NUxxxxx\nrd00012\n", "\\"},
                    {"NUxxxxx\nwr00304\n", "A"},
                    {"NUxxxxx\nrd01036\n", "0"},
                    {"NUxxxxx\nrd-0012\n", "\xff"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Controller, CommandsQueueInArrivalOrderAndParametersApplyToTheNext) {
    Link link;
    link.send(upload, 0);
    EXPECT_EQ(link.send("PX04000\nMX00010\nPX02000\nMX00010\nMY00001\n", 0), "");
    EXPECT_EQ(link.send("", 200), "AAA");
    const std::vector<double> rises = link.bench.times(grivo::avr::Pin::XStep, true);
    ASSERT_EQ(rises.size(), 20u);
    EXPECT_DOUBLE_EQ(rises[9] - rises[8], 4000) << "the first move keeps its duration";
    EXPECT_DOUBLE_EQ(rises[19] - rises[18], 2000) << "the second takes the new one";
}

TEST(Controller, ACommandBeyondTheQueueIsRefusedAtOnce) {
    Link link;
    link.send(upload, 0);
    std::string frames;
    for (int i = 0; i < fw::queue_capacity + 2; ++i)
        frames += "MY00001\n";
    EXPECT_EQ(link.send(frames, 0), "B") << "one runs, eight wait, the tenth has no room";
    EXPECT_EQ(link.send("", 500), std::string(fw::queue_capacity + 1, 'A'));
    EXPECT_EQ(link.bench.model.y(), fw::queue_capacity + 1);
}

TEST(Controller, CancelAnswersTheRunningAndQueuedCommandsAtOnce) {
    Link link;
    link.send(upload, 0);
    EXPECT_EQ(link.send("PX04000\nMX01000\nMY00010\nCZxxxxx\n", 50), "");
    EXPECT_EQ(link.send("ZXxxxxx\n", 0), "AAA");
    EXPECT_FALSE(link.bench.running());
    EXPECT_EQ(link.send("", 2000), "") << "nothing more comes for the cancelled commands";
    EXPECT_LT(link.bench.model.x(), 100);
    EXPECT_EQ(link.bench.model.y(), 0);
    EXPECT_EQ(link.send("ZXxxxxx\n"), "") << "nothing to cancel";
}

// Along a ramp "ZX" slows the move down first: its "A" comes once it has stopped (it is over,
// not done), the queued command's right after it; the head stands where the firmware counts
// it, and the advance cut the same way reports the motor steps it made ("QY").
TEST(Controller, CancelAlongARampAnswersOnceTheMoveHasStopped) {
    Link link;
    link.send(upload + "PX01700\nHX00560\nKX15000\nPY01700\nHY00560\nKY15000\n", 0);
    EXPECT_EQ(link.send("MX00600\nMY00010\n", 300), "");
    EXPECT_EQ(link.send("ZXxxxxx\n", 0), "") << "still slowing down";
    EXPECT_TRUE(link.bench.running());
    EXPECT_EQ(link.send("", 300), "AA");
    const long long x = link.bench.model.x();
    EXPECT_GT(x, 200);
    EXPECT_LT(x, 1200);
    EXPECT_EQ(link.send("", 100), "");
    EXPECT_EQ(link.bench.model.x(), x) << "no run-on";
    EXPECT_EQ(link.bench.model.y(), 0) << "the queued advance never ran";

    EXPECT_EQ(link.send("MY00600\n", 300), "");
    EXPECT_EQ(link.send("ZXxxxxx\n", 300), "A");
    const long long y = link.bench.model.y();
    EXPECT_GT(y, 100);
    EXPECT_LT(y, 600);
    EXPECT_EQ(link.send("QYxxxxx\n\n"), fw_value(y));
    EXPECT_EQ(link.send("MY00007\n"), "A");
    EXPECT_EQ(link.send("QYxxxxx\n\n"), "00007") << "a whole advance";
}

// Every value asked for is answered, one a lone LF: five sensor reports in a row take one place;
// a value that would take the place kept for a step-loss value is refused with "B" at once.
TEST(Controller, EveryValueAskedForIsAnsweredOrRefused) {
    Link link;
    link.send(upload, 0);
    EXPECT_EQ(link.send("VDxxxxx\nVDxxxxx\nVDxxxxx\nVDxxxxx\nVDxxxxx\n"), "");
    EXPECT_EQ(link.send("\n\n\n\n\n\n"), "xOxxOxOxxOxOxxOxOxxOxOxxO");
    EXPECT_EQ(link.send("MY00003\n"), "A");
    EXPECT_EQ(link.send("VDxxxxx\nQYxxxxx\nQYxxxxx\n"), "");
    EXPECT_EQ(link.send("VDxxxxx\nQYxxxxx\n"), "BB") << "no place left";
    EXPECT_EQ(link.send("\n\n\n\n"), "xOxxO0000300003");
}

// A punch stroke over with "C" that the main loop has not collected yet when "ZX" comes: its own
// reply, never an "A" that would say a hole was made.
TEST(Controller, CancelKeepsTheReplyOfACommandAlreadyOver) {
    Link link;
    link.send(upload, 0);
    link.send("IZ00002\ncpxxxxx\n", 0);
    fw::Frame punch;
    punch.code = fw::code('c', 'Z');
    link.controller.on_frame(punch);
    link.bench.advance(100000); // the stroke fails and ends; nobody polled
    ASSERT_FALSE(link.bench.running());
    fw::Frame cancel;
    cancel.code = fw::code('Z', 'X');
    link.controller.on_frame(cancel);
    EXPECT_EQ(link.bench.out, "C");
}

TEST(Controller, NoCommandStartsBeforeTheHostTookTheLossValue) {
    Link link({1, 3});
    link.send(upload + "ORxxxxx\n");
    EXPECT_EQ(link.send("MX00010\nMY00005\n"), "D");
    EXPECT_EQ(link.bench.model.y(), 0);
    EXPECT_EQ(link.send("\n"), "00003A");
    EXPECT_EQ(link.bench.model.y(), 5);
}

TEST(Controller, GroupKeepsTheDriversOnBetweenCommands) {
    Link link;
    link.send(upload, 0);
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

namespace {

// The version query, then the streamed mode, once the board is idle.
const std::string enter_stream = "QVxxxxx\nQS00001\n";

struct StreamCase {
    const char* name;
    ModelFaults faults;
    std::string before;   // run and answered before the streamed mode
    std::string commands; // sent at once
    std::string answers;  // their answers, then "H" (after the loss value, if any)
    std::string value;    // the loss value owed, "" for none
    std::string count;    // the answer to "QC" and its LF
    long long y;          // where the cardboard ends
    std::size_t holes;
    bool runs_again; // after the count, a command runs
};

class StreamFaults : public ::testing::TestWithParam<StreamCase> {};

// Any answer but "A" stops the board: the queue is flushed, what the host sent before it saw
// the halt is dropped unanswered, and "QC" counts the commands answered, so that the host
// knows exactly which ran.
TEST_P(StreamFaults, StopFlushAndCountExactlyWhatRan) {
    const StreamCase& c = GetParam();
    Link link(c.faults);
    link.send(upload + c.before, 2000);
    ASSERT_EQ(link.send(enter_stream, 0), "#G108A");
    if (c.value.empty()) {
        EXPECT_EQ(link.send(c.commands, 3000), c.answers + "H");
    } else {
        EXPECT_EQ(link.send(c.commands, 3000), c.answers) << "no halt before the value is taken";
        EXPECT_EQ(link.send("\n"), c.value + "H");
        EXPECT_EQ(link.send("\n"), "") << "the host's second LF";
    }
    EXPECT_TRUE(link.controller.halted());
    EXPECT_EQ(link.send(c.commands, 1000), "") << "dropped while halted";
    EXPECT_EQ(link.send("QCxxxxx\n"), "");
    EXPECT_EQ(link.send("\n"), c.count);
    EXPECT_FALSE(link.controller.halted());
    EXPECT_EQ(link.bench.model.y(), c.y);
    EXPECT_EQ(link.bench.model.take_holes().size(), c.holes);
    if (c.runs_again) {
        EXPECT_EQ(link.send("MY00001\n"), "A");
        EXPECT_EQ(link.bench.model.y(), c.y + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StreamFaults,
                         ::testing::Values(
                             // A pulse of 0: the stroke fails at once.
                             StreamCase{"cycleFailed",
                                        {},
                                        "IZ00000\n",
                                        "MY00010\ncZxxxxx\nMY00010\ncZxxxxx\n",
                                        "AC",
                                        "",
                                        "00002",
                                        10,
                                        0,
                                        true},
                             // The second X move loses four steps: "D", its value, then the halt.
                             StreamCase{"stepLoss",
                                        {2, 4},
                                        "ORxxxxx\nMX00010\n",
                                        "MY00005\nMX00010\nCZxxxxx\nMY00005\n",
                                        "AD",
                                        "00004",
                                        "00002",
                                        5,
                                        0,
                                        true},
                             // A punch stuck at the bottom: the next command finds it not at rest.
                             StreamCase{"notAtRest",
                                        {0, 0, 0, 0, 1},
                                        "CZxxxxx\n",
                                        "MY00005\nMY00005\n",
                                        "B",
                                        "",
                                        "00001",
                                        0,
                                        1,
                                        false}),
                         [](const auto& info) { return std::string(info.param.name); });

class Streamed : public ::testing::Test {
protected:
    void SetUp() override {
        link.send(upload, 0);
        ASSERT_EQ(link.send(enter_stream, 0), "#G108A");
    }
    Link link;
};

// Queued at once, run back to back, answered in order; "QP" halts an idle board at once.
TEST_F(Streamed, CommandsAreAnsweredInOrderAndCounted) {
    EXPECT_EQ(link.send("MY00010\nMX00010\nCZxxxxx\nmX00003\n", 1000), "AAAA");
    EXPECT_EQ(link.bench.model.y(), 10);
    EXPECT_EQ(link.bench.model.x(), 23);
    EXPECT_EQ(link.bench.model.take_holes().size(), 1u);
    EXPECT_EQ(link.send("QPxxxxx\n"), "H");
    EXPECT_EQ(link.send("QCxxxxx\n\n"), "00004");
    EXPECT_EQ(link.send("MY00001\n"), "A") << "the count taken, the halt is over";
}

TEST_F(Streamed, PauseStopsAfterTheCommandInProgress) {
    EXPECT_EQ(link.send("MY00100\nMY00100\nMY00100\n", 50), "") << "200 ms each";
    EXPECT_EQ(link.send("QPxxxxx\n", 0), "") << "the first goes on";
    EXPECT_EQ(link.send("", 1000), "AH");
    EXPECT_EQ(link.bench.model.y(), 100);
    EXPECT_EQ(link.send("QCxxxxx\n\n"), "00001");
}

TEST_F(Streamed, CancelStopsAtOnceUnansweredAndUncounted) {
    EXPECT_EQ(link.send("MY00010\nMY00100\nMY00100\n", 60), "A");
    EXPECT_EQ(link.send("ZXxxxxx\n", 0), "H");
    EXPECT_FALSE(link.bench.running());
    const long long y = link.bench.model.y();
    EXPECT_GT(y, 10) << "the second had begun";
    EXPECT_LT(y, 110) << "and was cut";
    EXPECT_EQ(link.send("ZXxxxxx\nQPxxxxx\nMY00001\n", 500), "") << "one halt, one H";
    EXPECT_EQ(link.send("QCxxxxx\n\n"), "00001");
    EXPECT_EQ(link.bench.model.y(), y);
}

// Along a ramp the cut command slows down first: "H" once it has stopped, where the motor
// stops too; it stays unanswered and uncounted.
TEST_F(Streamed, CancelAlongARampSaysHaltOnceStopped) {
    link.send("PY01700\nHY00560\nKY15000\n", 0);
    EXPECT_EQ(link.send("MY00600\nMY00010\n", 300), "");
    EXPECT_EQ(link.send("ZXxxxxx\n", 0), "") << "still slowing down";
    EXPECT_EQ(link.send("", 300), "H");
    const long long y = link.bench.model.y();
    EXPECT_GT(y, 100);
    EXPECT_LT(y, 600);
    EXPECT_EQ(link.send("QCxxxxx\n\n", 100), "00000");
    EXPECT_EQ(link.bench.model.y(), y) << "no run-on, and the flushed advance never ran";
    EXPECT_EQ(link.send("QYxxxxx\n\n"), fw_value(y));
}

// The count is kept in 32 bits and answered as its last five digits: past 65,535 commands it
// does not wrap, past 99,999 it gives the host the digits its own count ends with.
TEST_F(Streamed, TheCountOfALongStreamDoesNotWrap) {
    fw::FrameReader reader;
    fw::Frame advance;
    for (char c : std::string("MY00000\n"))
        if (reader.feed(static_cast<uint8_t>(c), 0)) advance = reader.frame();
    for (const auto& [commands, count] : {std::pair{65540, "65540"}, {100005, "00005"}}) {
        long long answered = 0;
        for (int i = 0; i < commands; ++i) {
            link.controller.on_frame(advance);
            while (link.controller.busy() || link.bench.running()) {
                link.bench.advance(50);
                link.controller.poll();
            }
            answered += static_cast<long long>(link.bench.out.size());
            link.bench.out.clear();
        }
        EXPECT_EQ(answered, commands);
        EXPECT_EQ(link.send("QPxxxxx\n"), "H");
        EXPECT_EQ(link.send("QCxxxxx\n\n"), count);
    }
}

// A stream that hears no byte from the host for 1.5 s while commands are queued halts after the
// command in progress, as after "QP", and the count says what ran; the host's keep-alive keeps
// it going. With nothing queued there is nothing to halt.
TEST_F(Streamed, AHostSilentFor1500MsHaltsTheStreamAfterTheCommandInProgress) {
    link.send("PY05000\n", 0); // an advance of 200 steps takes a second
    EXPECT_EQ(link.send("MY00200\nMY00200\nMY00200\nMY00200\n", 1200), "A");
    // Heard at 1.2 s, during the second: the third starts at 2 s, the fourth would at 3 s.
    EXPECT_EQ(link.send("QLxxxxx\n", 2000), "AAH");
    EXPECT_EQ(link.bench.model.y(), 600);
    EXPECT_EQ(link.send("MY00200\n", 1500), "") << "halted: dropped";
    EXPECT_EQ(link.send("QCxxxxx\n\n"), "00003");
    EXPECT_EQ(link.send("MY00200\n", 3000), "A") << "alone: nothing queued to halt";
    EXPECT_EQ(link.bench.model.y(), 800);
    std::string kept;
    for (int i = 0; i < 3; ++i)
        kept += link.send(i == 0 ? "MY00200\nMY00200\nMY00200\n" : "QLxxxxx\n", 1000);
    EXPECT_EQ(kept + link.send("", 500), "AAA") << "kept alive every second: no halt";
}

// Beyond the depth of the version answer (8): a halt after the command in progress, so that the
// answers stay in order.
TEST_F(Streamed, BeyondTheDepthHaltsAfterTheCommandInProgress) {
    std::string frames;
    for (int i = 0; i < fw::queue_capacity + 2; ++i)
        frames += "MY00001\n";
    EXPECT_EQ(link.send(frames, 500), "AH");
    EXPECT_EQ(link.bench.model.y(), 1);
    EXPECT_EQ(link.send("QCxxxxx\n\n"), "00001");
}

// Frames answered at once say nothing while commands are outstanding (the answer would be taken
// for a command's); "QC" owes nothing before the halt.
TEST_F(Streamed, FramesAnsweredAtOnceWaitForAnIdleBoard) {
    EXPECT_EQ(link.send("MY00100\nQS00000\nQCxxxxx\n\n", 0), "");
    EXPECT_TRUE(link.controller.streaming());
    EXPECT_EQ(link.send("", 1000), "A");
    EXPECT_EQ(link.send("QS00001\n"), "A") << "idle: entered again, the count from zero";
    EXPECT_EQ(link.send("QS00000\n"), "A");
    EXPECT_FALSE(link.controller.streaming());
    EXPECT_EQ(link.send("QPxxxxx\nQCxxxxx\n\n"), "") << "nothing to halt in the plain mode";
}

// The streamed mode only for a host that asked the version, on a board that has its
// parameters and nothing to do.
TEST(FastMode, EnteredOnlyAfterTheVersionQuery) {
    Link link;
    EXPECT_EQ(link.send("QVxxxxx\nQS00001\n"), "#G108B") << "no parameters yet";
    link.send(upload, 0);
    EXPECT_EQ(link.send("MY00100\nQS00001\n", 0), "B") << "a command runs";
    EXPECT_EQ(link.send("", 1000), "A");
    EXPECT_EQ(link.send("QS00001\n"), "A");

    Link other;
    other.send(upload, 0);
    EXPECT_EQ(other.send("QS00001\n"), "B") << "the version was not asked";
}

// A board with a disk on its Y motor says so in its version answer (2 for 1); "QW" then makes
// a Y advance answer "D" with the steps its disk shows lost. A board without one ignores "QW":
// its advances answer "A" as always.
TEST(FastMode, TheVersionTellsTheYDiskAndQWWatchesIt) {
    grivo::avr::ModelOptions o = fw::test::quiet_sensors();
    o.y_disk_edges = 50;
    Link with_disk({}, o);
    EXPECT_EQ(with_disk.send("QVxxxxx\n"), "#G208");
    with_disk.send(upload, 0);
    // 2,000 steps a second without a ramp: the motor (600 at most from rest) stalls.
    EXPECT_EQ(with_disk.send("PY00500\nMY00200\n", 1000), "A") << "not watched";
    const std::string watched = with_disk.send("QW00001\nMY00200\n", 1000);
    ASSERT_EQ(watched, "D");
    const std::string value = with_disk.send("\n");
    ASSERT_EQ(value.size(), 5u);
    EXPECT_GT(std::stoi(value), 100) << value;
    with_disk.send("\n"); // the host's second LF: nothing owed
    EXPECT_EQ(with_disk.send("QW00000\nMY00200\n", 1000), "A");

    Link plain;
    EXPECT_EQ(plain.send("QVxxxxx\n"), "#G108");
    plain.send(upload, 0);
    EXPECT_EQ(plain.send("PY00500\nQW00001\nMY00200\n", 1000), "A");
}

// The ramp frames set the next command's ramp; without them, the start speed throughout.
TEST(FastMode, RampFramesSetTheRampOfTheNextCommands) {
    Link link;
    link.send(upload, 0);
    link.send("PX01700\nHX00560\nKX15000\nPY01700\nHY00560\nKY15000\n", 0);
    EXPECT_EQ(link.controller.params().hx, 560);
    EXPECT_EQ(link.controller.params().ky, 15000);
    EXPECT_EQ(link.send("MX00300\n", 2000), "A");
    EXPECT_EQ(link.bench.model.x(), 600);
    const std::vector<double> rises = link.bench.times(grivo::avr::Pin::XStep, true);
    ASSERT_EQ(rises.size(), 300u);
    EXPECT_DOUBLE_EQ(rises[1] - rises[0], 1700);
    EXPECT_NEAR(rises[150] - rises[149], 560, 6);
    EXPECT_DOUBLE_EQ(rises[299] - rises[298], 1700);
}

} // namespace

namespace {

// A stroke answered "A" has seen the punch back at rest: the move queued after it starts at
// once, though the main loop's filter of the sensors (four readings a ms) has not caught up
// yet, on sensors that bounce and glitch as the real ones.
TEST(StreamedStrokes, AMoveRightAfterAStrokeFindsThePunchAtRest) {
    grivo::avr::ModelOptions realistic;
    Link link({}, realistic);
    link.send(upload, 0);
    ASSERT_EQ(link.send(enter_stream, 0), "#G108A");
    std::string frames;
    for (int i = 0; i < 4; ++i)
        frames += "CZxxxxx\nMY00001\n";
    EXPECT_EQ(link.send(frames, 1000), "AAAAAAAA");
    EXPECT_EQ(link.bench.model.y(), 4);
    EXPECT_EQ(link.bench.model.take_holes().size(), 4u);
}

} // namespace

namespace {

using grivo::avr::Pin;

struct Timeline {
    std::vector<double> y, x, punch;
};

struct Motion {
    char axis;
    double start, end;
};

// The model's log of the motions, in the order they ended.
std::vector<Motion> motions(fw::test::Bench& b) {
    std::vector<Motion> out;
    for (const std::string& line : b.model.take_motions()) {
        Motion m{};
        EXPECT_EQ(std::sscanf(line.c_str(), "%c %lf %lf", &m.axis, &m.start, &m.end), 3) << line;
        out.push_back(m);
    }
    return out;
}

std::string axes(const std::vector<Motion>& ms) {
    std::string out;
    for (const Motion& m : ms)
        out += m.axis;
    return out;
}

Timeline timeline(const fw::test::Bench& b) {
    return {b.times(Pin::YStep, true), b.times(Pin::XStep, true), b.times(Pin::Punch, true)};
}

// An advance, the head's move to the next hole, the stroke: in the streamed mode the move runs
// beside the advance, answered after it, and the stroke waits for both; the plain mode keeps
// one command at a time.
TEST(Overlap, TheHeadMovesBesideTheAdvanceOnlyInTheStreamedMode) {
    const std::string commands = "MY00040\nMX00020\nCZxxxxx\n";
    Link plain;
    plain.send(upload, 0);
    EXPECT_EQ(plain.send(commands, 1000), "AAA");
    Link streamed;
    streamed.send(upload, 0);
    ASSERT_EQ(streamed.send(enter_stream, 0), "#G108A");
    EXPECT_EQ(streamed.send(commands, 1000), "AAA");
    for (Link* l : {&plain, &streamed}) {
        EXPECT_EQ(l->bench.model.y(), 40);
        EXPECT_EQ(l->bench.model.x(), 40) << "half steps";
        EXPECT_EQ(l->bench.model.take_holes().size(), 1u);
    }
    const Timeline p = timeline(plain.bench);
    const Timeline s = timeline(streamed.bench);
    ASSERT_EQ(p.y.size(), 40u);
    ASSERT_EQ(s.y.size(), 40u);
    ASSERT_EQ(p.x.size(), 20u);
    ASSERT_EQ(s.x.size(), 20u);
    ASSERT_EQ(p.punch.size(), 1u);
    ASSERT_EQ(s.punch.size(), 1u);
    EXPECT_GT(p.x.front(), p.y.back()) << "plain: the head after the advance";
    EXPECT_LT(s.x.front() - s.y.front(), 100) << "streamed: together, within 100 µs";
    EXPECT_EQ(s.y.back() - s.y.front(), p.y.back() - p.y.front()) << "the advance's own pace";
    // The stroke once the longer move, the advance, has made its last step (one period after
    // its last pulse began), and at once then.
    const double settled = s.y.back() + 2000;
    EXPECT_GE(s.punch.front(), settled);
    EXPECT_LT(s.punch.front() - settled, 1000);
    // The model's log of the motions: in the order they end, the overlap seen, the stroke
    // right after the longer move.
    const std::vector<Motion> pm = motions(plain.bench);
    const std::vector<Motion> sm = motions(streamed.bench);
    ASSERT_EQ(axes(pm), "YXZ");
    ASSERT_EQ(axes(sm), "XYZ");
    EXPECT_GT(pm[1].start, pm[0].end);
    EXPECT_LE(sm[1].start, sm[0].start) << "the advance began first";
    EXPECT_GT(sm[1].end, sm[0].end);
    EXPECT_DOUBLE_EQ(sm[1].end, s.y.back() + 2000);
    EXPECT_GE(sm[2].start, sm[1].end);
    EXPECT_LT(sm[2].start - sm[1].end, 1000) << "the stroke as soon as the advance is over";
    EXPECT_NEAR(sm[2].end - sm[2].start, 2000 + 8000 + 8000, 1000) << "delay, down, up";
}

// The settle time ("QT", ms) delays each stroke of the streamed mode by as much, after the
// moves and a stroke alike; the plain mode ignores it.
TEST(Overlap, TheSettleTimeComesBeforeEachStrokeOfTheStream) {
    const std::string commands = "MX00010\nCZxxxxx\nCZxxxxx\n";
    Timeline s[2];
    for (int settle = 0; settle < 2; ++settle) {
        Link l;
        l.send(upload + (settle ? "QT00004\n" : ""), 0);
        ASSERT_EQ(l.send(enter_stream, 0), "#G108A");
        EXPECT_EQ(l.send(commands, 1000), "AAA");
        EXPECT_EQ(l.bench.model.take_holes().size(), 2u);
        s[settle] = timeline(l.bench);
        ASSERT_EQ(s[settle].punch.size(), 2u);
    }
    EXPECT_EQ(s[1].x, s[0].x);
    EXPECT_NEAR(s[1].punch[0] - s[0].punch[0], 4000, 300);
    EXPECT_NEAR(s[1].punch[1] - s[0].punch[1], 8000, 600);
    Link plain;
    plain.send(upload + "QT00004\n", 0);
    EXPECT_EQ(plain.send("MX00010\n", 200), "A");
    EXPECT_EQ(plain.send("CZxxxxx\n", 0), "");
    const double sent = plain.bench.t;
    EXPECT_EQ(plain.send("", 200), "A");
    const Timeline p = timeline(plain.bench);
    ASSERT_EQ(p.punch.size(), 1u);
    EXPECT_LT(p.punch[0] - sent, 100) << "driven at once";
}

// "ZX" while the head moves beside the advance: both are cut, unanswered and uncounted, one
// "H"; the count is what ran before.
TEST(Overlap, CancelCutsTheAdvanceAndTheMoveBesideIt) {
    Link l;
    l.send(upload, 0);
    ASSERT_EQ(l.send(enter_stream, 0), "#G108A");
    EXPECT_EQ(l.send("MY00100\nMX00010\nCZxxxxx\n", 50), "") << "the move beside is over";
    EXPECT_EQ(l.send("ZXxxxxx\n", 100), "H");
    EXPECT_GT(l.bench.model.y(), 0);
    EXPECT_LT(l.bench.model.y(), 100);
    EXPECT_EQ(l.bench.model.x(), 20);
    EXPECT_EQ(l.bench.model.take_holes().size(), 0u);
    EXPECT_EQ(l.send("QCxxxxx\n\n"), "00000");
    EXPECT_EQ(l.send("MY00001\n"), "A");
}

} // namespace
