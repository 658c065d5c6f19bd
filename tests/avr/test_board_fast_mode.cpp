// The fast mode of the compiled firmware on the simulated board, through the program's own
// link pieces over a real pseudo-terminal: the version query, ramps that run a speed the motor
// cannot start at without losing a step, and the streamed mode's stop, flush and count.
#include "app/wait.h"
#include "link/controller_probe.h"
#include "link/fast_mode_link.h"
#include "link/serial_line.h"
#include "link/stream_channel.h"
#include "window_with_board.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using grivo::MachineLink;
using grivo::StreamChannel;
using grivo::link::Fate;
using grivo::link::LedgerEvent;
using namespace grivo::test;

namespace {

class BoardFastMode : public ::testing::Test {
protected:
    // Starts the board, opens the link (the board restarts), waits for the controller,
    // uploads the parameters (1,700 µs a step: 588 full steps a second, which the motor starts
    // at), asks the version.
    void connectTo(const QStringList& options) {
        ASSERT_TRUE(board.start(options)) << board.error().toStdString();
        ASSERT_NO_FATAL_FAILURE(open());
    }
    void open() {
        ASSERT_TRUE(link.setPortNumber(1));
        ASSERT_TRUE(link.open()) << link.lastError().toStdString();
        ASSERT_TRUE(link.configuration_port()) << link.lastError().toStdString();
        ASSERT_TRUE(grivo::attente_controleur(link)) << "the controller never answered";
        for (const auto& [code, value] :
             {std::pair{"PX", 1700}, {"PY", 1700}, {"OX", 30}, {"IZ", 2}, {"MZ", 12}})
            link.envoi_trame(code, value);
        link.envoi_trame("cp");
        version = grivo::interrogation_version(link);
        ASSERT_TRUE(version) << "our firmware answers the version query";
    }
    char exchange(const char* code, std::optional<double> argument = std::nullopt) {
        return exchange_reply(link, code, argument);
    }

    // The letters of the streamed commands until the halt.
    std::string lettersUntilTheHalt(StreamChannel& ch) {
        std::string letters;
        while (ch.wait_event(board_wait_limit_ms))
            for (const StreamChannel::Event& e : ch.take_events()) {
                EXPECT_NE(e.event, LedgerEvent::Unexpected);
                if (e.event == LedgerEvent::Halt) return letters + 'H';
                letters += e.entry.answer;
                if (e.entry.answer == 'D') {
                    const std::optional<std::string> v = ch.value(board_wait_limit_ms);
                    letters += "(" + v.value_or("?") + ")";
                }
            }
        return letters + " (no halt)";
    }

    AvrBoardProcess board;
    MachineLink link{std::make_unique<grivo::SerialLine>(board.folder())};
    std::optional<grivo::link::FirmwareVersion> version;
};

// "#G108": version 1, eight commands outstanding. A restart forgets the streamed mode and the
// version query with it.
TEST_F(BoardFastMode, OurFirmwareAnswersTheVersionAndTheStreamedModeNeedsIt) {
    ASSERT_NO_FATAL_FAILURE(connectTo({}));
    EXPECT_EQ(version->version, 1);
    EXPECT_EQ(version->depth, 8);
    EXPECT_TRUE(grivo::mode_en_flux(link, true));
    EXPECT_TRUE(grivo::mode_en_flux(link, false));
    link.close();
    ASSERT_TRUE(link.open());
    ASSERT_TRUE(link.configuration_port());
    ASSERT_TRUE(grivo::attente_controleur(link));
    EXPECT_FALSE(grivo::mode_en_flux(link, true)) << "restarted: the version was not asked";
}

// 1,786 full steps a second: without a ramp the motor stalls (the disk says so); along a ramp
// from the start speed it makes every step, and the next origin search finds the head where
// the firmware believes it.
TEST_F(BoardFastMode, WithRampsASpeedThatStallsWithoutThemRunsWithoutALostStep) {
    ASSERT_NO_FATAL_FAILURE(connectTo({}));
    EXPECT_EQ(exchange("OR"), 'A');
    link.envoi_trame("PX", 560);
    EXPECT_EQ(exchange("MX", 400), 'D') << "a stall";
    EXPECT_NE(read_value(link), QStringLiteral("00000"));
    link.envoi_fin_ligne();

    link.envoi_trame("PX", 1700);
    if (exchange("OR") == 'D') { // the search finds the head where the stall left it
        read_value(link);
        link.envoi_fin_ligne();
    }
    grivo::envoi_rampes(link, {560, 0, 15000, 0});
    EXPECT_EQ(exchange("MX", 400), 'A');
    EXPECT_EQ(exchange("CZ"), 'A');
    ASSERT_TRUE(board.waitForHoles(1));
    EXPECT_EQ(board.holes().last(), "860 0") << "OX 30 and 400 full steps, in half steps";
    EXPECT_EQ(exchange("OR"), 'A') << "no slip: the head is where the firmware believes it";
    const QStringList trains = board.pulseTrains();
    const qsizetype at = trains.lastIndexOf(QRegularExpression("X 400 .*"));
    ASSERT_GE(at, 0) << trains.join("; ").toStdString();
    EXPECT_LT(pulse_train(trains[at]).period_us, 800) << "mostly at the top speed";
}

// Commands kept queued, a stroke in the middle stuck at the bottom: the board answers up to its
// "C", halts, drops what the host sent after it, and counts what ran; the next command finds
// the punch not at rest.
TEST_F(BoardFastMode, AStreamedSequenceWithAFaultStopsFlushesAndCounts) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--poincon-bloque", "2"}));
    grivo::envoi_rampes(link, {560, 560, 15000, 15000});
    EXPECT_EQ(exchange("OR"), 'A');
    ASSERT_TRUE(grivo::mode_en_flux(link, true));
    StreamChannel ch(link, version->depth);
    const struct {
        const char* code;
        double n;
    } commands[] = {{"MY", 200}, {"MX", 40}, {"CZ", -1},  {"MY", 200},
                    {"MX", 40},  {"CZ", -1}, {"MY", 200}, {"MX", 40}};
    long long tag = 0;
    for (const auto& c : commands) {
        if (c.n < 0)
            ch.send(c.code, tag++);
        else
            ch.send(c.code, c.n, tag++);
    }
    EXPECT_EQ(lettersUntilTheHalt(ch), "AAAAACH");
    ch.send("MY", 200, tag++); // sent before the host knows: dropped
    grivo::attente_ms(100);
    grivo::link::LedgerReport r = ch.count(board_wait_limit_ms);
    EXPECT_TRUE(r.exact);
    EXPECT_EQ(r.answered(), 6u);
    ASSERT_EQ(r.entries.size(), 9u);
    EXPECT_EQ(r.entries[5].answer, 'C');
    for (std::size_t i = 6; i < 9; ++i)
        EXPECT_EQ(r.entries[i].fate, Fate::Flushed) << i;
    EXPECT_EQ(board.holes(), QStringList({"140 200", "220 400"}))
        << "the stuck stroke went through";
    const QStringList trains = board.pulseTrains();
    EXPECT_EQ(trains.filter(QRegularExpression("^Y ")).size(), 2) << "two advances ran";

    ch.send("MY", 200, tag++);
    EXPECT_EQ(lettersUntilTheHalt(ch), "BH") << "the punch is not at rest";
    r = ch.count(board_wait_limit_ms);
    EXPECT_TRUE(r.exact);
    EXPECT_EQ(r.answered(), 1u);
}

// A loss: "D", its value by a value exchange, then the halt. (The harness's loss falls on the
// X pulses that follow the arrival of its K-th X move frame: here the first streamed move.)
TEST_F(BoardFastMode, AStreamedLossIsAnsweredWithItsValueThenTheHalt) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--perte", "2:6"}));
    grivo::envoi_rampes(link, {560, 560, 15000, 15000});
    EXPECT_EQ(exchange("OR"), 'A');
    EXPECT_EQ(exchange("MX", 10), 'A') << "the first X move";
    ASSERT_TRUE(grivo::mode_en_flux(link, true));
    StreamChannel ch(link, version->depth);
    ch.send("MY", 200, 0);
    ch.send("MX", 40, 1);
    ch.send("CZ", 2);
    ch.send("MY", 200, 3);
    EXPECT_EQ(lettersUntilTheHalt(ch), "AD(00006)H");
    const grivo::link::LedgerReport r = ch.count(board_wait_limit_ms);
    EXPECT_TRUE(r.exact);
    EXPECT_EQ(r.answered(), 2u);
    EXPECT_TRUE(board.holes().isEmpty());
    ch.send("CZ", 4);
    ASSERT_TRUE(ch.wait_event(board_wait_limit_ms));
    EXPECT_EQ(ch.take_events().at(0).entry.answer, 'A');
    ASSERT_TRUE(board.waitForHoles(1));
    EXPECT_EQ(board.holes().last(), "148 200") << "where the short move left the head";
}

// "QP" stops after the command in progress, "ZX" at once; each is followed by one "H".
TEST_F(BoardFastMode, PauseAndRazInTheStreamedMode) {
    ASSERT_NO_FATAL_FAILURE(connectTo({}));
    link.envoi_trame("PY", 2000);
    ASSERT_TRUE(grivo::mode_en_flux(link, true));
    StreamChannel ch(link, version->depth);
    for (long long tag = 0; tag < 3; ++tag)
        ch.send("MY", 200, tag); // 400 ms each
    grivo::attente_ms(100);
    ch.pause();
    EXPECT_EQ(lettersUntilTheHalt(ch), "AH");
    grivo::link::LedgerReport r = ch.count(board_wait_limit_ms);
    EXPECT_TRUE(r.exact);
    ASSERT_EQ(r.entries.size(), 3u);
    EXPECT_EQ(r.answered(), 1u);
    ASSERT_TRUE(board.waitForPulseTrains(1));
    EXPECT_EQ(pulse_train(board.pulseTrains().last()).steps, 200);

    for (long long tag = 3; tag < 6; ++tag)
        ch.send("MY", 200, tag);
    grivo::attente_ms(100);
    ch.cancel();
    EXPECT_EQ(lettersUntilTheHalt(ch), "H");
    r = ch.count(board_wait_limit_ms);
    EXPECT_TRUE(r.exact);
    ASSERT_EQ(r.entries.size(), 3u);
    EXPECT_EQ(r.entries[0].fate, Fate::Cut);
    EXPECT_EQ(r.entries[1].fate, Fate::Flushed);
    ASSERT_TRUE(board.waitForPulseTrains(2));
    const PulseTrain cut = pulse_train(board.pulseTrains().last());
    EXPECT_GT(cut.steps, 0);
    EXPECT_LT(cut.steps, 200) << "stopped part way";
    EXPECT_EQ(board.pulseTrains().size(), 2) << "nothing flushed ran";
}

} // namespace
