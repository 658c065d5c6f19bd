// The controller's side of a line: bytes cut into frames, each logged before it is served,
// holes given out before the reply that reports them, nothing after the scripted drop.
#include "sim/frame_splitter.h"
#include "sim/line_service.h"
#include "sim/sim_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace grivo::sim;

namespace {

using Strings = std::vector<std::string>;

// One splitter serves the whole test: the unfinished tail of a feed waits for the next one, so
// "MX000" gives nothing and "10\nCZ" completes MX00010 while keeping "CZ".
TEST(FrameSplitter, CutsFramesAcrossBurstsAndDropsOverlongOnes) {
    FrameSplitter s;
    EXPECT_EQ(s.feed("MX000"), Strings{});
    EXPECT_EQ(s.feed("10\nCZ"), Strings{"MX00010"});
    EXPECT_EQ(s.feed("xxxxx\n\n"), (Strings{"CZxxxxx", ""}));
    EXPECT_EQ(s.feed(std::string(frame_limit, 'M')), Strings{}) << "at the limit: kept";
    EXPECT_EQ(s.feed("\n"), Strings{std::string(frame_limit, 'M')});
    EXPECT_EQ(s.feed(std::string(frame_limit + 1, 'M')), Strings{});
    // The LF ends the overlong frame, not the splitter: "ON" after it stays pending and comes out
    // whole on the next feed.
    EXPECT_EQ(s.feed("MMM\nON"), Strings{}) << "past the limit: dropped up to its LF";
    EXPECT_EQ(s.feed("xxxxx\n"), Strings{"ONxxxxx"});
}

// Every call to the output, as text, in order.
class Recorded : public LineOutput {
public:
    void frame_received(double ms, std::string_view frame) override {
        events.push_back(journal_line(ms, frame));
    }
    void hole_punched(const Hole& hole) override { events.push_back("hole " + book_line(hole)); }
    void send(std::string_view bytes) override { events.push_back("send " + std::string(bytes)); }
    void eeprom_written(const EepromImage& image) override {
        // Cell 0 is enough here, since a write before any read goes to address 0.
        events.push_back("eeprom " + std::to_string(image[0]));
    }
    // A single list for the four kinds of call, so that their relative order can be compared.
    Strings events;
};

MachineSettings timed(double vitesse, FaultScript faults = {}) {
    MachineSettings s;
    s.vitesse = vitesse;
    s.faults = faults;
    return s;
}

TEST(LineService, LogsEachFrameThenServesItHoleBeforeReply) {
    Recorded out;
    LineService line(timed(0), out);
    // "CZxx" is cut by the burst, so its frame is logged at 2.250, when the rest arrives; the move
    // before it puts the hole at x = 3.
    line.receive("MX00003\nCZxx", 1.5);
    line.receive("xxx\n\nwr00007\n", 2.25);
    EXPECT_EQ(out.events, (Strings{"1.500 MX00003", "send A", "2.250 CZxxxxx", "hole 3 0", "send A",
                                   "2.250 LF", "2.250 wr00007", "send A", "eeprom 7"}));
}

TEST(LineService, RunningCommandsEndOnAdvance) {
    Recorded out;
    LineService line(timed(1), out);
    // At scale 1 a 5 ms pulse ends the stroke at 5; until then only the two received frames are
    // recorded.
    line.receive("IZ00005\nCZxxxxx\n", 0);
    ASSERT_TRUE(line.next_deadline().has_value());
    EXPECT_DOUBLE_EQ(*line.next_deadline(), 5.0);
    line.advance(4.9);
    EXPECT_EQ(out.events.size(), 2u) << "nothing before the end of the stroke";
    line.advance(5);
    EXPECT_EQ(out.events, (Strings{"0.000 IZ00005", "0.000 CZxxxxx", "hole 0 0", "send A"}));
    EXPECT_FALSE(line.next_deadline().has_value());
}

TEST(LineService, NothingIsServedOrLoggedAfterTheDrop) {
    FaultScript f;
    // The second frame drops the line, so the third is not even logged, though it came in the same
    // burst.
    f.coupure = 2;
    Recorded out;
    LineService dropping(timed(0, f), out);
    dropping.receive("ONxxxxx\nONxxxxx\nONxxxxx\n", 1);
    EXPECT_TRUE(dropping.line_dropped());
    dropping.receive("ONxxxxx\n", 2);
    dropping.advance(3);
    EXPECT_EQ(out.events, (Strings{"1.000 ONxxxxx", "send A", "1.000 ONxxxxx"}))
        << "the dropping frame is logged, not answered";
}

} // namespace
