// The board's answers say what the machine did: a stalled move, however long, is answered "D"
// and stops with the motor; a motor that ran ahead of its pulses is reported too; RAZ stops a
// ramped move along its ramp, so that the head is where the pulses say; origin searches at the
// motors' start rate end at the same place; every value asked for is answered.
#include "app/wait.h"
#include "board_link.h"
#include "link/fast_mode_link.h"
#include "link/stream_channel.h"

#include <gtest/gtest.h>

using grivo::StreamChannel;
using namespace grivo::test;

namespace {

// 100 µs a step: the motor stalls after its first step. A move of 17,000 or 20,000 steps is
// longer than a 16-bit count of stalled half steps.
TEST_F(BoardLink, AStalledLongMoveIsAnsweredWithTheStepsItDidNotMake) {
    ASSERT_NO_FATAL_FAILURE(connectTo({}));
    link.envoi_trame("PX", 100);
    if (exchange("OR") == 'D') lossValue();
    const struct {
        const char* code;
        int steps;
    } moves[] = {{"Mx", 20000}, {"MX", 17000}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.code);
        ASSERT_EQ(exchange(m.code, m.steps), 'D');
        const int lost = lossValue().toInt();
        EXPECT_GE(lost, m.steps - 8) << "all but the step before the stall";
        EXPECT_LE(lost, m.steps);
    }
}

// Against the end stop (100 half steps from the origin) the disk stops turning: the move stops
// there, a few steps later, and answers with the steps it did not make; so does the origin
// search's way to a cardboard edge beyond the stop. (A search from the origin makes three
// trains: off the sensor, back to it, to the edge; from elsewhere two.)
TEST_F(BoardLink, AStalledMoveStopsWithTheMotor) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--butee-max", "100"}));
    ASSERT_EQ(exchange("OR"), 'A');
    ASSERT_EQ(exchange("MX", 1000), 'D');
    const int lost = lossValue().toInt();
    EXPECT_GE(lost, 1000 - 20 - 4) << "20 steps to the stop";
    EXPECT_LE(lost, 1000 - 20);
    const PulseTrain move = lastTrain(4);
    EXPECT_EQ(move.axis, "X");
    EXPECT_LT(move.steps, 20 + 20) << "the pulses stopped soon after the stall";

    link.envoi_trame("OX", 1000);
    ASSERT_EQ(exchange("OR"), 'D');
    const int edge_lost = lossValue().toInt();
    EXPECT_GE(edge_lost, 1000 - 50 - 4) << "50 steps from the origin to the stop";
    const PulseTrain edge = lastTrain(6);
    EXPECT_EQ(edge.axis, "X");
    EXPECT_LT(edge.steps, 50 + 20) << "the way to the edge stopped soon after the stall";
}

// Twelve pulses lost in a row (--perte 1:12) are three edges without one: a stall. The move
// stops there and answers with the whole move, the motor having made none of it.
TEST_F(BoardLink, AMotorThatStallsMidMoveStopsThere) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--perte", "1:12"}));
    ASSERT_EQ(exchange("OR"), 'A');
    ASSERT_EQ(exchange("MX", 100), 'D');
    const int lost = lossValue().toInt();
    EXPECT_GE(lost, 100 - 4);
    EXPECT_LE(lost, 100);
    EXPECT_LT(lastTrain(4).steps, 12 + 8);
}

// The head coasts on four full steps past the end of the first X move (--emballement 1): the
// next move meets the disk's edges early and says so, "D" with the steps gained; counted in
// where the head stands, the next search finds it there.
TEST_F(BoardLink, AHeadAheadOfItsPulsesIsReported) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--emballement", "1"}));
    ASSERT_EQ(exchange("OR"), 'A');
    EXPECT_EQ(exchange("MX", 40), 'A') << "the head runs on once the move is over";
    grivo::attente_ms(25);
    ASSERT_EQ(exchange("MX", 40), 'D');
    EXPECT_EQ(lossValue(), QStringLiteral("00004"));
    EXPECT_EQ(exchange("CZ"), 'A');
    EXPECT_EQ(exchange("OR"), 'A') << "the head is where the firmware counted it";
    EXPECT_EQ(exchange("CZ"), 'A');
    ASSERT_TRUE(board.waitForHoles(2));
    EXPECT_EQ(board.holes(), QStringList({"228 0", "60 0"}));
}

// Ramps up to 1,786 full steps a second, which the motors cannot start at (600): the start
// speed 1,700 µs, the top 560 µs, 15,000 steps/s².
const grivo::link::RampSettings kRamps{560, 560, 15000, 15000};

class RampedBoard : public BoardLink {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(connectTo({}));
        link.envoi_trame("PX", 1700);
        link.envoi_trame("PY", 1700);
        ASSERT_TRUE(grivo::interrogation_version(link));
        grivo::envoi_rampes(link, kRamps);
        ASSERT_EQ(exchange("OR"), 'A');
    }
    // The next origin search, as its letter and, after "D", its value.
    std::string search() {
        const char r = exchange("OR");
        return r == 'D' ? "D" + lossValue().toStdString() : std::string(1, r);
    }
};

// RAZ at the top speed, half-way through a move of 3,000 steps: the head slows down along the
// ramp and stops where the pulses leave it, so that the next search finds it where the
// firmware believes it. The cut move is answered "A": it is over.
TEST_F(RampedBoard, RazStopsAMoveAlongItsRamp) {
    link.envoi_trame("MX", 3000);
    grivo::attente_ms(800);
    EXPECT_EQ(exchange("ZX"), 'A');
    EXPECT_EQ(search(), "A") << "the head ran on past the last pulse";
    const PulseTrain cut = lastTrain(4);
    EXPECT_GT(cut.steps, 200) << "past the ramp up (some 95 steps)";
    EXPECT_LT(cut.steps, 3000);
}

TEST_F(RampedBoard, RazStopsAStreamedMoveAlongItsRamp) {
    ASSERT_TRUE(grivo::mode_en_flux(link, true));
    {
        StreamChannel ch(link, 8);
        ch.send("MX", 3000, 0);
        grivo::attente_ms(800);
        ch.cancel();
        bool halted = false;
        while (!halted && ch.wait_event(board_wait_limit_ms))
            for (const StreamChannel::Event& e : ch.take_events())
                halted = halted || e.event == grivo::link::LedgerEvent::Halt;
        ASSERT_TRUE(halted);
        const grivo::link::LedgerReport r = ch.count(board_wait_limit_ms);
        EXPECT_TRUE(r.exact);
        ASSERT_EQ(r.entries.size(), 1u);
        EXPECT_EQ(r.entries[0].fate, grivo::link::Fate::Cut);
    }
    ASSERT_TRUE(grivo::mode_en_flux(link, false));
    EXPECT_EQ(search(), "A") << "the head ran on past the last pulse";
}

// An advance cut by RAZ: "QYxxxxx" and a lone LF give the motor steps it made, those the
// cardboard moved (the punch's hole shows where it stands).
TEST_F(RampedBoard, AnAdvanceCutByRazIsReportedInMotorStepsMade) {
    link.envoi_trame("MY", 3000);
    grivo::attente_ms(800);
    EXPECT_EQ(exchange("ZX"), 'A');
    link.envoi_trame("QY");
    const QString made = readValue();
    EXPECT_EQ(exchange("CZ"), 'A');
    ASSERT_TRUE(board.waitForHoles(1));
    EXPECT_EQ(board.holes().last(), QStringLiteral("60 %1").arg(made.toInt()));
    EXPECT_GT(made.toInt(), 200);
    EXPECT_LT(made.toInt(), 3000);
    EXPECT_EQ(exchange("MY", 20), 'A');
    link.envoi_trame("QY");
    EXPECT_EQ(readValue(), "00020") << "a whole advance: all its steps";
}

// 1,667 µs a step is the motors' start rate (600 full steps a second) to a third of a µs: six
// searches in a row are answered "A" and leave the head at the same place, OX.
TEST_F(BoardLink, OriginSearchesAtTheStartRateEndAtTheSamePlace) {
    ASSERT_NO_FATAL_FAILURE(connectTo({}));
    link.envoi_trame("PX", 1667);
    std::string letters;
    for (int i = 0; i < 6; ++i) {
        const char r = exchange("OR");
        letters += r;
        if (r == 'D') letters += lossValue().toStdString() + " ";
        EXPECT_EQ(exchange("CZ"), 'A');
    }
    EXPECT_EQ(letters, "AAAAAA");
    ASSERT_TRUE(board.waitForHoles(6));
    EXPECT_EQ(board.holes(), QStringList(6, QStringLiteral("60 0")));
}

// Five sensor reports asked before the first is taken: five answers, one a lone LF.
TEST_F(BoardLink, EveryValueAskedForIsAnswered) {
    ASSERT_NO_FATAL_FAILURE(connectTo({}));
    for (int i = 0; i < 5; ++i)
        link.envoi_trame("VD");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(readValue(), QStringLiteral("xOxxO")) << i;
}

} // namespace
