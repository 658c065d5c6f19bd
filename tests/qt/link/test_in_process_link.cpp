// MachineLink on the simulated machine served in this process: flags, values, faults and line
// loss, without a process or a pseudo-terminal.
#include "in_process_machine.h"
#include "link_exchange.h"

#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

using grivo::MachineLink;
using grivo::sim::FaultScript;
using grivo::test::all_replies;
using grivo::test::Deadline;
using grivo::test::exchange;
using grivo::test::InProcessMachine;
using grivo::test::instant_machine;
using grivo::test::read_value;
using grivo::test::wait_reply;

namespace {

// Connects a MachineLink to an InProcessMachine and checks each exchange from both ends: the reply
// flags and values on the link, the frames, position, holes and memory on the machine. A test
// either calls exchange() or sends with envoi_trame(), clears the flags and then waits; clearing
// after the send loses nothing because replies arrive only once the event loop runs. Most tests
// use instant commands, while this helper sets vitesse to 1 so that moves last a real time and can
// be overtaken or cancelled. The last tests drop the line and check that waits end by themselves.
grivo::sim::MachineSettings timed_machine(FaultScript faults = {}) {
    grivo::sim::MachineSettings s = instant_machine(faults);
    s.vitesse = 1;
    return s;
}

TEST(InProcessLink, OpensItsOwnPortOnlyAndTakesTheLineSetUp) {
    InProcessMachine m(instant_machine(), 3);
    MachineLink& link = m.link();
    // 4 is an acceptable number, so the failure comes from open(), which finds no such port: the
    // machine is served on 3.
    ASSERT_TRUE(link.setPortNumber(4));
    EXPECT_FALSE(link.open());
    EXPECT_FALSE(link.isOpen());
    EXPECT_TRUE(link.lastError().startsWith("Port COM4 introuvable"))
        << link.lastError().toStdString();

    ASSERT_TRUE(link.setPortNumber(3));
    ASSERT_TRUE(link.open()) << link.lastError().toStdString();
    // Watches the set-up of the line and the first exchange, neither of which may report a loss.
    QSignalSpy lost(&link, &MachineLink::lineLost);
    EXPECT_TRUE(link.configuration_port());
    EXPECT_EQ(exchange(link, "MY", 1), unsigned(grivo::ReplyA));
    EXPECT_EQ(lost.count(), 0);
    EXPECT_FALSE(link.setPortNumber(2)) << "the number is set only while closed";
}

TEST(InProcessLink, RepliesComeThroughTheEventLoopNeverInsideTheWrite) {
    InProcessMachine m;
    ASSERT_TRUE(m.open());
    MachineLink& link = m.link();
    link.envoi_trame("MY", 1);
    EXPECT_FALSE(link.state().ReplyA);
    // Together with the clear flag this excludes both a reply already decoded and one still
    // waiting in the queue.
    EXPECT_EQ(link.state().queued(), 0u) << "no byte may arrive inside the write";
    EXPECT_EQ(m.frames(), QStringList({"MY00001"})) << "the machine has the frame already";
    link.effacement_reponses(grivo::ReplyA);
    EXPECT_EQ(wait_reply(link, grivo::ReplyA), unsigned(grivo::ReplyA));
}

TEST(InProcessLink, FramesReachTheMachineByteExact) {
    InProcessMachine m;
    ASSERT_TRUE(m.open());
    MachineLink& link = m.link();
    QSignalSpy sent(&link, &MachineLink::frameSent);
    EXPECT_EQ(exchange(link, "MY", 4000), unsigned(grivo::ReplyA));
    link.envoi_trame("ZX");
    // Arguments are padded to five digits but not cut to five: 4000 goes out as 04000, 100000
    // keeps its six digits.
    EXPECT_EQ(exchange(link, "MY", 100000), unsigned(grivo::ReplyA));
    link.envoi_trame("NU");
    // Only the leading digits count: "12abc" travels as 00012 and the machine stores 12.
    link.envoi_trame("PX", QStringLiteral("12abc"));
    link.envoi_fin_ligne();
    EXPECT_EQ(m.frames(),
              QStringList({"MY04000", "ZXxxxxx", "MY100000", "NUxxxxx", "PX00012", "LF"}));
    ASSERT_EQ(sent.count(), 6);
    // The signal carries the raw bytes with their line end, which frames() leaves out.
    EXPECT_EQ(sent.at(2).at(0).toByteArray(), QByteArray("MY100000\n"));
    const QList<double> times = m.frameTimes();
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // Moves add up, 4000 + 100000, and the ZX between them does not reset the position.
    EXPECT_EQ(m.machine().y(), 104000);
    EXPECT_EQ(m.machine().parameters().px, 12);
}

struct ReplyCase {
    // Becomes the suffix of the test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    FaultScript faults;
    const char* code;
    // Left empty for a command without a number, which is sent with xxxxx in its place.
    std::optional<double> argument;
    unsigned expected;
};

// The pointer to member chooses the fault, so one helper serves them all. With perte_k, 1 and 12,
// the first move loses 12 steps and the next one is normal.
FaultScript fault(int FaultScript::*field, int k, int v = 0) {
    FaultScript f;
    f.*field = k;
    f.perte_v = v;
    return f;
}

class ReplyLetters : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyLetters, RaiseTheirOwnFlagOnly) {
    const ReplyCase& c = GetParam();
    InProcessMachine m(instant_machine(c.faults));
    ASSERT_TRUE(m.open());
    m.link().state().ReplyOther = true; // any reply wipes it
    // The whole set of flags is compared, so a second flag raised beside the right one fails too.
    EXPECT_EQ(exchange(m.link(), c.code, c.argument), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReplyLetters,
    ::testing::Values(
        ReplyCase{"done", {}, "MY", 10, grivo::ReplyA},
        ReplyCase{"punchNotAtRest", fault(&FaultScript::b_mouvement, 1), "MX", 10, grivo::ReplyB},
        ReplyCase{"cycleFailed", fault(&FaultScript::c_poincon, 1), "CZ", {}, grivo::ReplyC},
        ReplyCase{"stepsLost", fault(&FaultScript::perte_k, 1, 12), "MX", 100, grivo::ReplyD},
        ReplyCase{"notReady", fault(&FaultScript::b_on, 1), "ON", {}, grivo::ReplyB},
        ReplyCase{"eepromByte", {}, "rd", 7, grivo::ReplyOtherFlag}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST(InProcessLink, ValueExchangeAfterAStepLoss) {
    InProcessMachine m(instant_machine(fault(&FaultScript::perte_k, 1, 12)));
    ASSERT_TRUE(m.open());
    MachineLink& link = m.link();
    ASSERT_EQ(exchange(link, "MX", 100), unsigned(grivo::ReplyD));
    // read_value() sends a line end of its own, the first of the two LF in the frames below.
    EXPECT_EQ(read_value(link), QStringLiteral("00012"));
    EXPECT_FALSE(link.state().DataMode);
    EXPECT_TRUE(link.state().ReplyD) << "data mode leaves the letter flags alone";
    link.envoi_fin_ligne();
    EXPECT_EQ(exchange(link, "MX", 1), unsigned(grivo::ReplyA));
    EXPECT_EQ(m.frames(), QStringList({"MX00100", "LF", "LF", "MX00001"}));
    // 100 - 12 + 1 = 89: the lost steps are missing from the machine's position.
    EXPECT_EQ(m.machine().x(), 89);
}

TEST(InProcessLink, SensorsAndEepromThroughTheLink) {
    grivo::sim::MachineSettings s = instant_machine();
    s.capteurs = "OxOxO";
    // A byte that is none of the reply letters A to D, so it has to come back through ReplyOther
    // and ReplyChar.
    s.eeprom[9] = 'k';
    InProcessMachine m(s);
    ASSERT_TRUE(m.open());
    MachineLink& link = m.link();
    link.envoi_trame("VD");
    EXPECT_EQ(read_value(link), QStringLiteral("OxOxO"));
    EXPECT_FALSE(link.state().ReplyOther) << "the value's characters are not replies";

    EXPECT_EQ(exchange(link, "rd", 9), unsigned(grivo::ReplyOtherFlag));
    EXPECT_EQ(link.state().ReplyChar, 'k');
    link.envoi_fin_ligne();
    EXPECT_EQ(exchange(link, "wr", 200), unsigned(grivo::ReplyA));
    // wr carries only the value; it goes to address 9, named by the rd before it.
    EXPECT_EQ(m.machine().eeprom()[9], 200);
}

// With real durations, the end of a command comes from a timer; a query sent meanwhile is
// answered first, and the punch finds the head where the move left it.
TEST(InProcessLink, TimedCommandsEndThroughTheEventLoop) {
    InProcessMachine m(timed_machine(fault(&FaultScript::b_on, 1)));
    ASSERT_TRUE(m.open());
    MachineLink& link = m.link();
    // 1000 steps a second, hence 200 ms for the 200 steps below.
    link.envoi_trame("PX", 1000);
    link.envoi_trame("MX", 200); // 200 ms
    link.envoi_trame("ON");
    link.effacement_reponses(all_replies);
    EXPECT_EQ(wait_reply(link), unsigned(grivo::ReplyB)) << "the query does not wait";
    // Clears the query's ReplyB, so that the next wait can end only on the reply of the move.
    link.effacement_reponses(all_replies);
    EXPECT_EQ(wait_reply(link), unsigned(grivo::ReplyA));
    EXPECT_EQ(m.machine().x(), 200);
    EXPECT_EQ(exchange(link, "CZ"), unsigned(grivo::ReplyA));
    EXPECT_EQ(m.holes(), QStringList({"200 0"}));
}

TEST(InProcessLink, CancelAnswersALongMoveAtOnce) {
    InProcessMachine m(timed_machine());
    ASSERT_TRUE(m.open());
    MachineLink& link = m.link();
    link.envoi_trame("PX", 1000);
    link.envoi_trame("MX", 60000); // one minute
    // Waits behind the long move, so the cancel meets one command under way and one not yet begun.
    link.envoi_trame("MY", 5);
    link.effacement_reponses(all_replies);
    link.envoi_trame("ZX");
    EXPECT_EQ(wait_reply(link), unsigned(grivo::ReplyA));
    link.effacement_reponses(all_replies);
    EXPECT_EQ(wait_reply(link), unsigned(grivo::ReplyA)) << "the queued move is answered too";
    EXPECT_LT(m.machine().x(), 60000);
    // The queued move was answered without being carried out.
    EXPECT_EQ(m.machine().y(), 0);
    EXPECT_EQ(exchange(link, "CZ"), unsigned(grivo::ReplyA));
    // Only the number of holes is checked, as the place depends on how far the head got before the
    // cancel.
    EXPECT_EQ(m.holes().size(), 1);
}

// The machine stays as it is while the host closes and reopens the port.
TEST(InProcessLink, MachineOutlivesAClosedPort) {
    InProcessMachine m;
    ASSERT_TRUE(m.open());
    EXPECT_EQ(exchange(m.link(), "MX", 30), unsigned(grivo::ReplyA));
    m.link().close();
    EXPECT_FALSE(m.link().isOpen());
    ASSERT_TRUE(m.open());
    EXPECT_EQ(exchange(m.link(), "MX", 12), unsigned(grivo::ReplyA));
    // 30 + 12: the position survived the closed port.
    EXPECT_EQ(m.machine().x(), 42);
}

// After the scripted drop, a send does not end the program, no wait starts, and the port is
// gone.
TEST(InProcessLink, SendAfterTheScriptedDrop) {
    InProcessMachine m(instant_machine(fault(&FaultScript::coupure, 1)));
    ASSERT_TRUE(m.open());
    MachineLink& link = m.link();
    QSignalSpy lost(&link, &MachineLink::lineLost);
    link.envoi_trame("NU");
    // The loss is reported through the event loop, so the test waits for it before sending again.
    EXPECT_TRUE(lost.wait(grivo::test::sim_wait_limit_ms));
    link.envoi_trame("MX", 1);
    link.effacement_reponses(all_replies);
    Deadline limit;
    EXPECT_FALSE(link.attente_reponse(grivo::ReplyA, limit.flag()));
    // The wait returned false before its time limit ran out, so it was the lost line that ended
    // it.
    EXPECT_FALSE(limit.expired());
    EXPECT_TRUE(read_value(link).isEmpty());
    EXPECT_FALSE(link.isOpen());
    // The later send and waits on the dead line do not report the loss again.
    EXPECT_EQ(lost.count(), 1);
    // The MX sent after the drop never reached the machine.
    EXPECT_EQ(m.frames(), QStringList({"NUxxxxx"}));
    EXPECT_FALSE(link.open()) << "the device went away";
    EXPECT_TRUE(link.lastError().startsWith("Port COM1 introuvable"));
}

// A line dropped while a sender waits ends the wait.
TEST(InProcessLink, LineDroppedDuringAWait) {
    InProcessMachine m(instant_machine(fault(&FaultScript::muet_poincon, 1)));
    ASSERT_TRUE(m.open());
    MachineLink& link = m.link();
    QSignalSpy lost(&link, &MachineLink::lineLost);
    link.envoi_trame("CZ"); // never answered
    link.effacement_reponses(all_replies);
    // Fires while attente_reponse() below is running, because that wait keeps the event loop
    // going.
    QTimer::singleShot(20, [&m] { m.dropLine(); });
    Deadline limit;
    EXPECT_FALSE(link.attente_reponse(all_replies, limit.flag()));
    EXPECT_FALSE(limit.expired());
    EXPECT_FALSE(link.isOpen());
    EXPECT_TRUE(link.lastError().startsWith("Liaison perdue avec le port COM1"))
        << link.lastError().toStdString();
    // The signal may have come during the wait or may still be pending; both are accepted, and the
    // next line then requires exactly one.
    EXPECT_TRUE(lost.count() == 1 || lost.wait(grivo::test::sim_wait_limit_ms));
    EXPECT_EQ(lost.count(), 1);
    EXPECT_TRUE(m.holes().isEmpty());
}

TEST(InProcessLink, ValueWaitEndsWhenTheLineDrops) {
    InProcessMachine m;
    ASSERT_TRUE(m.open());
    QTimer::singleShot(20, [&m] { m.dropLine(); });
    EXPECT_TRUE(read_value(m.link()).isEmpty()) << "no value is owed: only the drop ends it";
    // Data mode must be left on a failed read too, or later replies would be taken for value
    // characters.
    EXPECT_FALSE(m.link().state().DataMode);
}

} // namespace
