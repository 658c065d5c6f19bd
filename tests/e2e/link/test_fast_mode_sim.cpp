// The fast mode's link pieces against grivo-sim over a real pseudo-terminal: the version query
// that tells our firmware from any other, and the streamed commands kept in the ledger.
#include "bare_port.h"
#include "link/fast_mode_link.h"
#include "link/machine_link.h"
#include "link/serial_line.h"
#include "link/stream_channel.h"
#include "link_exchange.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <memory>

using grivo::MachineLink;
using grivo::SerialLine;
using grivo::StreamChannel;
using grivo::link::Fate;
using grivo::link::LedgerEvent;
using grivo::test::sim_wait_limit_ms;
using grivo::test::SimProcess;

namespace {

class FastModeWithSim : public ::testing::Test {
protected:
    void connectTo(const QStringList& options) {
        ASSERT_TRUE(sim.start(options)) << sim.error().toStdString();
        ASSERT_TRUE(link.setPortNumber(1));
        ASSERT_TRUE(link.open()) << link.lastError().toStdString();
    }
    char exchange(const char* code) { return grivo::test::exchange_reply(link, code); }

    SimProcess sim;
    MachineLink link{std::make_unique<SerialLine>(sim.folder())};
};

// grivo-sim by default is a controller that follows the wire contract alone: no answer to the
// version query nor to "QS", and the link goes on as before.
TEST_F(FastModeWithSim, APlainControllerIsNotOurs) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--vitesse", "0"}));
    EXPECT_FALSE(grivo::interrogation_version(link));
    EXPECT_FALSE(grivo::mode_en_flux(link, true));
    EXPECT_EQ(exchange("ON"), 'A');
    EXPECT_EQ(sim.frames(), QStringList({"QVxxxxx", "QS00001", "ONxxxxx"}));
}

// A controller that answers the unknown frame with something of its own: not ours, and what it
// sent is not taken for the reply to the next frame.
TEST(FastModeOnABareLine, AForeignAnswerIsNotOursAndIsDropped) {
    for (const char* foreign : {"B", "xOxxO", "?!"}) {
        grivo::test::BarePort port;
        ASSERT_TRUE(port.ok());
        MachineLink link{std::make_unique<SerialLine>(port.folder())};
        ASSERT_TRUE(link.setPortNumber(1));
        ASSERT_TRUE(link.open());
        ASSERT_TRUE(port.write(foreign));
        EXPECT_FALSE(grivo::interrogation_version(link)) << foreign;
        ASSERT_TRUE(port.write("A"));
        EXPECT_EQ(grivo::test::exchange_reply(link, "ON"), 'A') << foreign;
        EXPECT_EQ(port.readAvailable(), QByteArray("QVxxxxx\nONxxxxx\n"));
    }
}

// With --mode-rapide: our answer, the ramps, the streamed mode; a fault in the middle of the
// commands kept queued stops the board, and the ledger says exactly what ran.
TEST_F(FastModeWithSim, StreamedCommandsStopAtAFaultAndTheLedgerSaysWhatRan) {
    ASSERT_NO_FATAL_FAILURE(
        connectTo({"--vitesse", "0", "--mode-rapide", "1", "--c-poincon", "2"}));
    EXPECT_FALSE(grivo::mode_en_flux(link, true)) << "refused before the version query";
    const std::optional<grivo::link::FirmwareVersion> v = grivo::interrogation_version(link);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->version, 1);
    EXPECT_EQ(v->depth, 8);
    grivo::envoi_rampes(link, {1667, 2500, 30000, 15000});
    ASSERT_TRUE(grivo::mode_en_flux(link, true));

    StreamChannel ch(link, v->depth);
    const struct {
        const char* code;
        double n;
    } commands[] = {{"MY", 40}, {"mX", 20}, {"CZ", -1}, {"MY", 40},
                    {"mX", 20}, {"CZ", -1}, {"MY", 40}, {"mX", 20}}; // the depth, 8

    long long tag = 0;
    for (const auto& c : commands) {
        ASSERT_TRUE(ch.ledger().can_send()) << tag;
        if (c.n < 0)
            ch.send(c.code, tag++);
        else
            ch.send(c.code, c.n, tag++);
    }
    std::string letters;
    bool halted = false;
    while (!halted && ch.wait_event(sim_wait_limit_ms))
        for (const StreamChannel::Event& e : ch.take_events()) {
            ASSERT_NE(e.event, LedgerEvent::Unexpected);
            if (e.event == LedgerEvent::Halt) halted = true;
            if (e.event == LedgerEvent::Answer || e.event == LedgerEvent::Fault)
                letters += e.entry.answer;
        }
    ASSERT_TRUE(halted);
    EXPECT_EQ(letters, "AAAAAC") << "the second stroke failed";
    const grivo::link::LedgerReport r = ch.count(sim_wait_limit_ms);
    EXPECT_TRUE(r.exact);
    EXPECT_EQ(r.answered(), 6u);
    ASSERT_EQ(r.entries.size(), 8u);
    for (std::size_t i = 6; i < 8; ++i)
        EXPECT_EQ(r.entries[i].fate, Fate::Flushed) << i;
    EXPECT_EQ(r.entries[5].frame, "CZxxxxx");
    EXPECT_EQ(sim.holes(), QStringList({"20 40"})) << "one hole: the first stroke";

    // After the count the board runs again; "QS00000" back to the plain mode.
    ch.send("MY", 1, tag++);
    ASSERT_TRUE(ch.wait_event(sim_wait_limit_ms));
    EXPECT_EQ(ch.take_events().at(0).event, LedgerEvent::Answer);
    EXPECT_TRUE(grivo::mode_en_flux(link, false));
}

// A step loss: "D", its value by a value exchange, then the halt; a "ZX" at once cuts the
// command in progress.
TEST_F(FastModeWithSim, ALossValueThenTheHaltAndARazCutsTheCommandInProgress) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--mode-rapide", "1", "--perte", "1:3"}));
    link.envoi_trame("PY", 1000);
    ASSERT_TRUE(grivo::interrogation_version(link));
    ASSERT_TRUE(grivo::mode_en_flux(link, true));
    StreamChannel ch(link, 8);
    ch.send("MX", 10, 0);
    ch.send("MY", 5, 1);
    ASSERT_TRUE(ch.wait_event(sim_wait_limit_ms));
    std::vector<StreamChannel::Event> e = ch.take_events();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].event, LedgerEvent::Fault);
    EXPECT_EQ(e[0].entry.answer, 'D');
    EXPECT_EQ(ch.value(sim_wait_limit_ms), std::optional<std::string>("00003"));
    ASSERT_TRUE(ch.wait_event(sim_wait_limit_ms));
    EXPECT_EQ(ch.take_events().at(0).event, LedgerEvent::Halt);
    grivo::link::LedgerReport r = ch.count(sim_wait_limit_ms);
    EXPECT_TRUE(r.exact);
    EXPECT_EQ(r.answered(), 1u);

    ch.send("MY", 2000, 2); // two seconds at 1 ms a step
    ch.send("MY", 10, 3);
    // Once the simulator has the long move, it is in progress.
    for (QStringList frames = sim.frames(); !frames.contains("MY02000"); frames = sim.frames())
        ASSERT_TRUE(sim.waitForFrames(static_cast<int>(frames.size()) + 1))
            << frames.join(' ').toStdString();
    ch.cancel();
    ASSERT_TRUE(ch.wait_event(sim_wait_limit_ms));
    EXPECT_EQ(ch.take_events().at(0).event, LedgerEvent::Halt);
    r = ch.count(sim_wait_limit_ms);
    EXPECT_TRUE(r.exact);
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[0].fate, Fate::Cut);
    EXPECT_EQ(r.entries[1].fate, Fate::Flushed);
}

} // namespace
