// Opening the link, on the window's virtual clock: the port search and device arrival (called
// directly) against the machine served in process, and a board that never answers on a bare
// line. The settings where the real clock and a real device matter (a pseudo-terminal released,
// a port appearing in the ports folder, a controller that dies, a board answering after its
// bootloader) are in test_connection_pty.cpp.
#include "app/clickable_label.h"
#include "bare_port.h"
#include "link/device_watcher.h"
#include "window_with_machine.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

const QString kDetected = QStringLiteral("Carte arduino détectée\r\n");

bool pointer_normal() {
    return QApplication::overrideCursor() == nullptr;
}

void click_port_label(Form1& f) {
    QTest::mouseClick(f.Frame5->Label3, Qt::LeftButton);
}

// The window on a virtual clock over serial ports, those of `portsFolder`.
struct WindowOnPorts {
    explicit WindowOnPorts(const QString& portsFolder) {
        Platform platform;
        platform.clock = clock;
        platform.portsFolder = portsFolder;
        f = std::make_unique<Form1>(programFolder.path().toStdString(), std::move(platform));
        f->setDialogs(&dialogs);
        f->exitSequence->terminator = [] {};
    }
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    QTemporaryDir programFolder;
    ScriptedDialogs dialogs;
    std::unique_ptr<Form1> f;
};

TEST(PortSearch, FindsTheMachineOfferedAsCom7) {
    WindowWithMachine w;
    Form1& f = *w.f;
    click_port_label(f);
    EXPECT_EQ(f.Frame5->AdressePort->text(), "7");
    EXPECT_TRUE(w.connected());
    EXPECT_FALSE(f.connectionManager->RechercheEnCours);
    EXPECT_TRUE(pointer_normal());
    EXPECT_EQ(w.frames(), kConnection);

    // While the link is open a click does nothing: no new open, no new upload.
    click_port_label(f);
    EXPECT_EQ(f.Frame5->AdressePort->text(), "7");
    EXPECT_TRUE(w.connected());
    EXPECT_EQ(w.frames(), kConnection);
}

TEST(PortSearch, WithoutAnyPortEndsDisconnectedAtZero) {
    QTemporaryDir noPorts;
    WindowOnPorts w(noPorts.path());
    Form1& f = *w.f;
    click_port_label(f);
    EXPECT_EQ(f.Frame5->AdressePort->text(), "0");
    EXPECT_TRUE(window_disconnected(f));
    EXPECT_FALSE(f.connectionManager->RechercheEnCours);
    EXPECT_TRUE(pointer_normal());
}

struct ArrivalCase {
    const char* name;
    int type;
    int identifier;
    const char* device;
    bool taken;    // the message and the port number follow
    bool connects; // ... and the link opens
};

class Arrival : public ::testing::TestWithParam<ArrivalCase> {};

TEST_P(Arrival, OfASerialPortOpensTheLinkOnIt) {
    const ArrivalCase& c = GetParam();
    WindowWithMachine w;
    Form1& f = *w.f;
    f.Frame3->Label_defautP->setText("Ouvrir un fichier de paramètres");
    const QColor before = f.Frame5->Shape1->color();

    f.connectionManager->arrivee_peripherique(c.type, c.identifier, c.device);

    EXPECT_TRUE(pointer_normal());
    if (!c.taken) {
        EXPECT_EQ(f.Frame3->Label_defautP->text(), "Ouvrir un fichier de paramètres");
        EXPECT_EQ(f.Frame5->AdressePort->text(), "10");
        EXPECT_FALSE(f.SComm1->isOpen());
        EXPECT_EQ(f.Frame5->Shape1->color(), before);
        return;
    }
    EXPECT_EQ(f.Frame3->Label_defautP->text(), "Ouvrir un fichier de paramètres" + kDetected);
    EXPECT_EQ(f.Frame5->AdressePort->text(), QString(c.device).mid(3));
    if (c.connects) {
        EXPECT_TRUE(w.connected());
        EXPECT_EQ(w.frames(), kConnection);
    } else {
        EXPECT_TRUE(w.disconnected());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, Arrival,
    ::testing::Values(
        ArrivalCase{"com7", DeviceWatcher::kTypePortSerie, 0, "COM7", true, true},
        ArrivalCase{"absentCom5", DeviceWatcher::kTypePortSerie, 0, "COM5", true, false},
        ArrivalCase{"disk", 2, 0, "sdb1", false, false},
        ArrivalCase{"otherIdentifier", DeviceWatcher::kTypePortSerie, 1, "COM7", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A board that never answers (blank, say), its port a bare line whose controller side is the
// test: the port stays open, so that it can be programmed, but the indicators stay red and
// nothing is uploaded.
TEST(SilentBoard, AControllerThatNeverAnswersGetsNothingAndShowsRed) {
    BarePort port;
    ASSERT_TRUE(port.ok());
    WindowOnPorts w(port.folder());
    Form1& f = *w.f;
    f.Frame5->AdressePort->blockSignals(true);
    f.Frame5->AdressePort->setText("1");
    f.Frame5->AdressePort->blockSignals(false);

    f.connectionManager->ouverture_port();
    EXPECT_TRUE(f.SComm1->isOpen());
    EXPECT_EQ(f.Frame5->Shape1->color(), ConnectionManager::couleurDeconnecte());
    EXPECT_EQ(f.Frame3->Frame6->Shape2->color(), ConnectionManager::couleurDeconnecte());
    EXPECT_TRUE(pointer_normal());
    EXPECT_EQ(f.Frame3->Label_defautP->text(), "Le contrôleur ne répond pas (port COM1)");
    QStringList sent = QString::fromLatin1(port.readAvailable()).split('\n');
    sent.removeLast(); // what follows the last LF
    EXPECT_GE(sent.size(), 10) << "asked again and again for four seconds";
    EXPECT_EQ(sent.count("ONxxxxx"), sent.size()) << "and nothing else was sent";
}

} // namespace
