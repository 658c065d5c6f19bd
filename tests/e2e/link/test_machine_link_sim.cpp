// MachineLink against the simulated controller over a real pseudo-terminal.
#include "bare_port.h"
#include "link/controller_probe.h"
#include "link/machine_link.h"
#include "link/parameter_upload.h"
#include "link/serial_line.h"
#include "link_exchange.h"
#include "sim_process.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using grivo::MachineLink;
using grivo::SerialLine;
using grivo::test::all_replies;
using grivo::test::Deadline;
using grivo::test::SimProcess;

namespace {

// Runs a MachineLink against a simulator process and compares what both ends saw: the reply flags
// and values on the host side, the list of frames on the controller side. Tests first call
// connectTo with the simulator's options, then send frames through exchange or envoi_trame. The
// simulator is declared before the link, because the link's SerialLine is built on its folder and
// must be destroyed first. Further down, the same link is tried on dropped lines and on a port
// where nobody answers.
class LinkWithSim : public ::testing::Test {
protected:
    // Starts the simulator with `options` and opens the link on its port.
    void connectTo(const QStringList& options) {
        // A failed ASSERT only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop their own test as well.
        ASSERT_TRUE(sim.start(options)) << sim.error().toStdString();
        // The number has to come before open(), since an open link refuses it.
        ASSERT_TRUE(link.setPortNumber(1));
        ASSERT_TRUE(link.open()) << link.lastError().toStdString();
    }

    // Without an argument the frame is filled with x, as in "ONxxxxx"; with one it carries the
    // number on five digits.
    unsigned exchange(const char* code, std::optional<double> argument = std::nullopt) {
        return grivo::test::exchange(link, code, argument);
    }
    QString readValue() { return grivo::test::read_value(link); }

    SimProcess sim;
    MachineLink link{std::make_unique<SerialLine>(sim.folder())};
};

TEST_F(LinkWithSim, LineSetUpKeepsThePortOpenOnAPseudoTerminal) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--vitesse", "0"}));
    QSignalSpy lost(&link, &MachineLink::lineLost);
    EXPECT_TRUE(link.configuration_port()) << link.lastError().toStdString();
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(exchange("MY", 1), unsigned(grivo::ReplyA));
    EXPECT_EQ(lost.count(), 0);

    // A refused number leaves the old one in place, and the same call succeeds once the link is
    // closed.
    EXPECT_FALSE(link.setPortNumber(2)) << "the number is set only while closed";
    EXPECT_EQ(link.portNumber(), 1);
    link.close();
    EXPECT_FALSE(link.isOpen());
    EXPECT_TRUE(link.setPortNumber(2));
}

TEST_F(LinkWithSim, OpenFailsOnAMissingOrBusyPort) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--vitesse", "0"}));
    // Same folder and same number as the open link, so COM1 exists but is taken; COM9 below does
    // not exist at all.
    MachineLink other(std::make_unique<SerialLine>(sim.folder()));
    other.setPortNumber(1);
    EXPECT_FALSE(other.open());
    EXPECT_FALSE(other.isOpen());
    EXPECT_TRUE(other.lastError().contains("COM1")) << other.lastError().toStdString();

    other.setPortNumber(9);
    EXPECT_FALSE(other.open());
    EXPECT_FALSE(other.isOpen());
    EXPECT_TRUE(other.lastError().contains("COM9")) << other.lastError().toStdString();
    // The failed attempts of the second link must not disturb the first.
    EXPECT_TRUE(link.isOpen());
}

TEST_F(LinkWithSim, FramesReachTheControllerByteExact) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--vitesse", "0"}));
    QSignalSpy sent(&link, &MachineLink::frameSent);
    EXPECT_EQ(exchange("MY", 4000), unsigned(grivo::ReplyA));
    link.envoi_trame("ZX");
    // Five digits is a minimum width: 4000 is padded to "MY04000", while 100000 keeps its six
    // digits and gives "MY100000".
    EXPECT_EQ(exchange("MY", 100000), unsigned(grivo::ReplyA));
    link.envoi_trame("NU");
    // Text is read up to its first character that is not part of the number, so "12abc" is sent as
    // 12.
    link.envoi_trame("PX", QStringLiteral("12abc"));
    // The last two frames were sent without waiting for a reply, so the simulator may not have
    // logged them yet.
    ASSERT_TRUE(sim.waitForFrames(5));
    EXPECT_EQ(sim.frames(), QStringList({"MY04000", "ZXxxxxx", "MY100000", "NUxxxxx", "PX00012"}));
    ASSERT_EQ(sent.count(), 5);
    // The signal carries the bytes as sent, with the closing LF that the simulator's list leaves
    // out.
    EXPECT_EQ(sent.at(0).at(0).toByteArray(), QByteArray("MY04000\n"));
    EXPECT_EQ(sent.at(2).at(0).toByteArray(), QByteArray("MY100000\n"));
}

struct ReplyCase {
    const char* name;
    QStringList options;
    const char* code;
    std::optional<double> argument;
    unsigned expected;
};

// LinkWithSim is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second ::testing::Test base.
class ReplyLetters : public LinkWithSim, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyLetters, RaiseTheirOwnFlagOnly) {
    const ReplyCase& c = GetParam();
    QStringList options{"--vitesse", "0"};
    ASSERT_NO_FATAL_FAILURE(connectTo(options + c.options));
    link.state().ReplyOther = true; // any reply wipes it
    // Compared for equality rather than bit by bit, so a second flag raised beside the expected
    // one fails the case.
    EXPECT_EQ(exchange(c.code, c.argument), c.expected);
}

// The names become part of the test names, so they must stay unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, ReplyLetters,
    ::testing::Values(ReplyCase{"done", {}, "MY", 10, grivo::ReplyA},
                      ReplyCase{"punchNotAtRest", {"--b-mouvement", "1"}, "MX", 10, grivo::ReplyB},
                      ReplyCase{
                          "cycleFailed", {"--c-poincon", "1"}, "CZ", std::nullopt, grivo::ReplyC},
                      ReplyCase{"stepsLost", {"--perte", "1:12"}, "MX", 100, grivo::ReplyD},
                      ReplyCase{"notReady", {"--b-on", "1"}, "ON", std::nullopt, grivo::ReplyB}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST_F(LinkWithSim, ValueExchangeAfterAStepLoss) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--vitesse", "0", "--perte", "1:12"}));
    ASSERT_EQ(exchange("MX", 100), unsigned(grivo::ReplyD));
    // The 12 given after the colon in the option comes back as five characters.
    EXPECT_EQ(readValue(), QStringLiteral("00012"));
    EXPECT_FALSE(link.state().DataMode);
    EXPECT_TRUE(link.state().ReplyD) << "data mode leaves the letter flags alone";
    link.envoi_fin_ligne();
    // The loss hit the first command only, and the link takes letters as replies again.
    EXPECT_EQ(exchange("MX", 1), unsigned(grivo::ReplyA));
    ASSERT_TRUE(sim.waitForFrames(4));
    // Of the two LF, one is sent by readValue to ask for the value, the other by envoi_fin_ligne.
    EXPECT_EQ(sim.frames(), QStringList({"MX00100", "LF", "LF", "MX00001"}));
}

TEST_F(LinkWithSim, SensorStateIsReadAsOneValue) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--vitesse", "0", "--capteurs", "OxOxO"}));
    link.envoi_trame("VD");
    // No letter comes before this value, so it is read straight after the frame.
    EXPECT_EQ(readValue(), QStringLiteral("OxOxO"));
    EXPECT_FALSE(link.state().DataMode);
    EXPECT_FALSE(link.state().ReplyOther) << "the value's characters are not replies";
    EXPECT_EQ(exchange("MY", 1), unsigned(grivo::ReplyA));
}

// After the simulator dropped the line, a send does not end the program and no wait starts.
TEST_F(LinkWithSim, SendAfterTheLineWasDropped) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--vitesse", "0", "--coupure", "1"}));
    QSignalSpy lost(&link, &MachineLink::lineLost);
    link.envoi_trame("NU");
    // Waiting for the exit makes sure the line is gone before the next send.
    ASSERT_TRUE(sim.waitForExit());
    EXPECT_EQ(sim.exitCode(), 0);

    link.envoi_trame("MX", 1);
    // Old flags are cleared, so the wait cannot end on a reply left from before.
    link.effacement_reponses(all_replies);
    Deadline limit;
    EXPECT_FALSE(link.attente_reponse(grivo::ReplyA, limit.flag()));
    // The limit is only a guard: had it expired, the wait would have been ended by it and not by
    // the closed link.
    EXPECT_FALSE(limit.expired());
    EXPECT_FALSE(link.isOpen());
    EXPECT_TRUE(readValue().isEmpty());
    // The signal may have come already. Then wait() would sit out its whole limit for a second
    // one, so the count is tested first.
    EXPECT_TRUE(lost.count() == 1 || lost.wait(grivo::test::sim_wait_limit_ms));
    // Several calls met the dead line, yet the loss is reported once.
    EXPECT_EQ(lost.count(), 1);
}

// A line dropped while a sender waits ends the wait.
TEST_F(LinkWithSim, LineDroppedDuringAWait) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--vitesse", "0", "--coupure", "1"}));
    QSignalSpy lost(&link, &MachineLink::lineLost);
    link.envoi_trame("NU");
    Deadline limit;
    // Unlike the test above, nothing waits for the simulator's exit, so the drop can come while
    // this wait is running.
    EXPECT_FALSE(link.attente_reponse(grivo::ReplyA, limit.flag()));
    EXPECT_FALSE(limit.expired());
    EXPECT_FALSE(link.isOpen());
    link.envoi_trame("MX", 1);
    // On a link already closed the wait gives up as well.
    EXPECT_FALSE(link.attente_reponse(grivo::ReplyA, limit.flag()));
    EXPECT_FALSE(limit.expired());
    EXPECT_TRUE(lost.count() == 1 || lost.wait(grivo::test::sim_wait_limit_ms));
    EXPECT_EQ(lost.count(), 1);
}

// The readiness query with a bounded wait, and the operation a run calls before it resumes:
// the whole upload, then the query once more. grivo-sim answers "B" to its first queries here.
TEST_F(LinkWithSim, ParametersThenReadinessTellWhetherTheControllerIsReady) {
    // Two B answers are prepared: attente_controleur uses the first and interrogation_pret the
    // second, so the query after the upload is the first to get an A.
    ASSERT_NO_FATAL_FAILURE(connectTo({"--vitesse", "0", "--b-on", "2"}));
    EXPECT_TRUE(grivo::attente_controleur(link)) << "a B is an answer: the controller runs";
    EXPECT_EQ(grivo::interrogation_pret(link), grivo::Readiness::NotReady);
    QLineEdit px("5000"), py("7500"), ox("220"), iz("2"), mz("12"), pw("20");
    QCheckBox valid, check1, check2;
    grivo::ParameterUpload upload(link, {&px, &py, &ox, &iz, &mz, &pw, &valid, &check1, &check2},
                                  [] { return false; });
    EXPECT_EQ(grivo::parametres_puis_pret(link, upload), grivo::Readiness::Ready);
    // Ten frames: two queries, NU, five padded values, cp and the last query. The 20 of pw is not
    // among them, the check boxes being left unticked.
    ASSERT_TRUE(sim.waitForFrames(10));
    EXPECT_EQ(sim.frames(), QStringList({"ONxxxxx", "ONxxxxx", "NUxxxxx", "PX05000", "PY07500",
                                         "OX00220", "IZ00002", "MZ00012", "cpxxxxx", "ONxxxxx"}));
}

// A line where nothing answers: each wait ends at its bound.
TEST(Readiness, ASilentControllerEndsTheWaitsAtTheirBounds) {
    // The test holds the controller's end of this port and writes nothing to it.
    grivo::test::BarePort port;
    ASSERT_TRUE(port.ok());
    MachineLink link{std::make_unique<SerialLine>(port.folder())};
    ASSERT_TRUE(link.setPortNumber(1));
    ASSERT_TRUE(link.open());
    QElapsedTimer clock;
    clock.start();
    // Silent is kept apart from NotReady, which needs an actual B.
    EXPECT_EQ(grivo::interrogation_pret(link, 300), grivo::Readiness::Silent);
    EXPECT_FALSE(grivo::attente_controleur(link, 700));
    // Silence is not a lost line, so the port stays open.
    EXPECT_TRUE(link.isOpen());
    const QByteArray sent = port.readAvailable();
    // Over 700 ms the second wait could send up to four queries, at 0, 200, 400 and 600 ms; asking
    // for three in all leaves room for a slow machine.
    EXPECT_GE(sent.count("ONxxxxx\n"), 3) << "one query, then one every 200 ms";
    // Each frame ends with one LF, so equal counts mean that no other frame was sent.
    EXPECT_EQ(sent.count("\n"), sent.count("ONxxxxx\n")) << "nothing else";
}

} // namespace
