// How MachineLink hands received bytes to waiting senders, over a bare pseudo-terminal whose
// controller side the test writes itself.
#include "link/machine_link.h"
#include "link/serial_line.h"
#include "sim_process.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <stdlib.h>
#include <unistd.h>

using grivo::MachineLink;
using grivo::test::Deadline;

namespace {

// A pseudo-terminal offered as port COM1 of a temporary ports folder.
class BarePort {
public:
    BarePort() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const QString link = folder_.path() + "/COM1";
        ok_ = symlink(ptsname(master_), link.toLocal8Bit().constData()) == 0;
    }
    ~BarePort() {
        if (master_ >= 0) ::close(master_);
    }
    bool ok() const { return ok_; }
    QString folder() const { return folder_.path(); }
    // Bytes from the controller side, all in one write.
    bool write(const char* bytes) {
        const ssize_t n = static_cast<ssize_t>(strlen(bytes));
        return ::write(master_, bytes, n) == n;
    }

private:
    QTemporaryDir folder_;
    int master_ = -1;
    bool ok_ = false;
};

class Delivery : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(port.ok());
        ASSERT_TRUE(link.setPortNumber(1));
        ASSERT_TRUE(link.open()) << link.lastError().toStdString();
    }
    BarePort port;
    MachineLink link{std::make_unique<grivo::SerialLine>(port.folder())};
};

TEST_F(Delivery, ABurstOfRepliesReachesWaitersOneAtATime) {
    ASSERT_TRUE(port.write("AB"));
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
    Deadline valueLimit(grivo::test::sim_wait_limit_ms, [this] { link.close(); });
    EXPECT_EQ(link.lecture_valeur(), QStringLiteral("00012"));
    EXPECT_FALSE(valueLimit.expired());
    EXPECT_FALSE(link.state().DataMode);
    EXPECT_FALSE(link.state().ReplyA);
    Deadline limit;
    EXPECT_TRUE(link.attente_reponse(grivo::ReplyA, limit.flag()));
    EXPECT_FALSE(limit.expired());
}

TEST(ClosedLink, SendsNothingAndNeverWaits) {
    MachineLink link;
    QSignalSpy sent(&link, &MachineLink::frameSent);
    link.envoi_trame("MX", 1);
    EXPECT_FALSE(link.attente_reponse(grivo::ReplyA));
    EXPECT_TRUE(link.lecture_valeur().isEmpty());
    EXPECT_FALSE(link.configuration_port());
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(sent.count(), 0);
    EXPECT_FALSE(link.lastError().isEmpty());
}

} // namespace
