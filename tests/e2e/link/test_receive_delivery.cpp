// How MachineLink hands received bytes to waiting senders, over a bare pseudo-terminal whose
// controller side the test writes itself.
#include "bare_port.h"
#include "link/machine_link.h"
#include "link/serial_line.h"
#include "sim_process.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <stdlib.h>
#include <string>
#include <unistd.h>

using grivo::MachineLink;
using grivo::test::BarePort;
using grivo::test::Deadline;

namespace {

// Each test gets a fresh pair of port and open link, and whatever it writes to the port is what
// the link receives.
class Delivery : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(port.ok());
        ASSERT_TRUE(link.setPortNumber(1));
        ASSERT_TRUE(link.open()) << link.lastError().toStdString();
    }
    BarePort port;
    // Declared after the port because its initializer reads the port's folder; members are
    // destroyed in reverse, so the link goes first.
    MachineLink link{std::make_unique<grivo::SerialLine>(port.folder())};
};

TEST_F(Delivery, ABurstOfRepliesReachesWaitersOneAtATime) {
    ASSERT_TRUE(port.write("AB"));
    // One deadline covers both waits, so the final check shows that neither ended by running out
    // of time.
    Deadline limit;
    ASSERT_TRUE(link.attente_reponse(grivo::ReplyA, limit.flag()));
    EXPECT_TRUE(link.state().ReplyA);
    EXPECT_FALSE(link.state().ReplyB) << "B must wait for the next event-loop pass";
    ASSERT_TRUE(link.attente_reponse(grivo::ReplyB, limit.flag()));
    EXPECT_FALSE(link.state().ReplyA);
    EXPECT_FALSE(limit.expired());
}

TEST_F(Delivery, CharactersAfterAValueWaitForCharacterMode) {
    ASSERT_TRUE(port.write("00012A"));
    // This read takes no stop flag, so on expiry the deadline closes the link to end the wait.
    Deadline valueLimit(grivo::test::sim_wait_limit_ms, [this] { link.close(); });
    EXPECT_EQ(link.lecture_valeur(), QStringLiteral("00012"));
    EXPECT_FALSE(valueLimit.expired());
    EXPECT_FALSE(link.state().DataMode);
    // The five digits complete the value; the "A" behind them stays unreported until the next wait
    // asks for a reply.
    EXPECT_FALSE(link.state().ReplyA);
    Deadline limit;
    EXPECT_TRUE(link.attente_reponse(grivo::ReplyA, limit.flag()));
    EXPECT_FALSE(limit.expired());
}

TEST_F(Delivery, JunkBeforeAReplyIsCountedAndToldOnce) {
    QSignalSpy told(&link, &MachineLink::parasites);
    ASSERT_TRUE(port.write((std::string(3000, 'x') + "A").c_str()));
    Deadline limit;
    ASSERT_TRUE(link.attente_reponse(grivo::ReplyA, limit.flag()));
    EXPECT_FALSE(limit.expired());
    // QSignalSpy::wait needs a signal emitted during the call, so the junk report must come after
    // the reply has been delivered, as one total of 3000.
    ASSERT_TRUE(told.wait(grivo::test::sim_wait_limit_ms));
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.at(0).at(0).toULongLong(), 3000u) << "the junk, counted";
    EXPECT_EQ(told.at(0).at(1).toULongLong(), 0u) << "nothing dropped";
}

TEST(ClosedLink, SendsNothingAndNeverWaits) {
    MachineLink link;
    QSignalSpy sent(&link, &MachineLink::frameSent);
    link.envoi_trame("MX", 1);
    // No deadline guards these calls: with no port open they must return at once, or the test
    // would hang.
    EXPECT_FALSE(link.attente_reponse(grivo::ReplyA));
    EXPECT_TRUE(link.lecture_valeur().isEmpty());
    EXPECT_FALSE(link.configuration_port());
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(sent.count(), 0);
    EXPECT_FALSE(link.lastError().isEmpty());
}

} // namespace
