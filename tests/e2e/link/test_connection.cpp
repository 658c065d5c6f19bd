// Opening and closing the link to the simulated controller: port search, device arrival and
// removal (called directly and through the watch of the ports folder), indicators and pointer.
#include "app/clickable_label.h"
#include "bare_port.h"
#include "link/device_watcher.h"
#include "window_with_sim.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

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

TEST(PortSearch, FindsTheSimulatorOfferedAsCom7) {
    WindowWithSim w;
    ASSERT_TRUE(w.start(7)) << w.sim.error().toStdString();
    Form1& f = *w.f;
    click_port_label(f);
    EXPECT_EQ(f.Frame5->AdressePort->text(), "7");
    EXPECT_TRUE(w.connected());
    EXPECT_FALSE(f.connectionManager->RechercheEnCours);
    EXPECT_TRUE(pointer_normal());
    EXPECT_EQ(w.journal(), kConnection);

    // While the link is open a click does nothing: no new open, no new upload.
    click_port_label(f);
    EXPECT_EQ(f.Frame5->AdressePort->text(), "7");
    EXPECT_TRUE(w.connected());
    EXPECT_EQ(w.journal(), kConnection);
}

TEST(PortSearch, WithoutAnyPortEndsDisconnectedAtZero) {
    WindowWithSim w;
    w.makeWindow();
    Form1& f = *w.f;
    click_port_label(f);
    EXPECT_EQ(f.Frame5->AdressePort->text(), "0");
    EXPECT_TRUE(w.disconnected());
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
    WindowWithSim w;
    ASSERT_TRUE(w.start(7)) << w.sim.error().toStdString();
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
        EXPECT_EQ(w.journal(), kConnection);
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

TEST(Removal, OfAnyDeviceDisconnects) {
    WindowWithSim w;
    ASSERT_TRUE(w.start(10)) << w.sim.error().toStdString();
    Form1& f = *w.f;
    f.connectionManager->ouverture_port();
    ASSERT_TRUE(w.connected());
    f.connectionManager->retrait_peripherique();
    EXPECT_TRUE(w.disconnected());
    EXPECT_TRUE(pointer_normal());
    // The port was released: another link can take it.
    MachineLink other;
    other.setPortNumber(10);
    EXPECT_TRUE(other.open()) << other.lastError().toStdString();
}

TEST(HotPlug, APortAppearingInThePortsFolderConnectsAndItsDisappearanceDisconnects) {
    WindowWithSim w;
    w.makeWindow(); // watching the ports folder before the simulator offers its port
    Form1& f = *w.f;
    ASSERT_FALSE(f.devices->dossierPorts().isEmpty());
    ASSERT_TRUE(w.sim.start({"--vitesse", "0"}, 7)) << w.sim.error().toStdString();
    EXPECT_TRUE(WindowWithSim::waitFor([&] { return w.connected(); }));
    EXPECT_EQ(f.Frame5->AdressePort->text(), "7");
    EXPECT_TRUE(f.Frame3->Label_defautP->text().endsWith(kDetected));
    EXPECT_EQ(w.journal(), kConnection);

    w.sim.stop(); // the simulator removes its link
    EXPECT_TRUE(WindowWithSim::waitFor([&] { return w.disconnected(); }));
    EXPECT_TRUE(pointer_normal());
}

TEST(LostLine, ADeadControllerIsShownAndItsReturnReconnects) {
    WindowWithSim w;
    ASSERT_TRUE(w.start(7)) << w.sim.error().toStdString();
    Form1& f = *w.f;
    f.Frame5->AdressePort->setText("7");
    ASSERT_TRUE(w.connected());
    EXPECT_EQ(w.journal(), kConnection);

    // The controller dies: its pseudo-terminal goes, its COM7 link stays.
    w.sim.kill();
    ASSERT_TRUE(QFileInfo(w.sim.portLink()).isSymLink());
    EXPECT_TRUE(WindowWithSim::waitFor([&] { return w.disconnected(); }));
    EXPECT_EQ(f.Frame3->Label_defautP->text(), "Liaison perdue avec la machine (port COM7)");
    EXPECT_TRUE(pointer_normal());

    // It comes back under the same name: connected again, the parameters uploaded again.
    ASSERT_TRUE(w.restartSim(7)) << w.sim.error().toStdString();
    EXPECT_TRUE(WindowWithSim::waitFor([&] { return w.connected(); }));
    EXPECT_EQ(f.Frame5->AdressePort->text(), "7");
    EXPECT_EQ(w.journal(), kConnection);
}

// A board that has just restarted, its port a bare line whose controller side is the test: the
// bootloader takes the first queries, then the firmware answers. The connection waits for that
// answer before the upload, and the lamps stay as they were until then.
class RestartingBoard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(port.ok());
        qputenv("GRIVO_PORTS", port.folder().toUtf8());
        f = std::make_unique<Form1>(programFolder.path().toStdString());
        f->setDialogs(&dialogs);
        f->exitSequence->terminator = [] {};
        f->Frame5->AdressePort->blockSignals(true);
        f->Frame5->AdressePort->setText("1");
        f->Frame5->AdressePort->blockSignals(false);
    }
    // The frames the host sent so far.
    QStringList frames() {
        received += port.readAvailable();
        QStringList out = QString::fromLatin1(received).split('\n');
        out.removeLast(); // what follows the last LF
        return out;
    }
    bool green() const {
        return f->Frame5->Shape1->color() == ConnectionManager::couleurConnecte() ||
               f->Frame3->Frame6->Shape2->color() == ConnectionManager::couleurConnecte();
    }

    BarePort port;
    QTemporaryDir programFolder;
    ScriptedDialogs dialogs;
    std::unique_ptr<Form1> f;
    QByteArray received;
};

TEST_F(RestartingBoard, TheUploadWaitsForTheControllersAnswer) {
    QTimer firmware;
    bool greenBefore = false;
    QStringList beforeAnswer;
    // The third query reaches the firmware, which answers "not ready" (it has lost its
    // parameters with the restart).
    QObject::connect(&firmware, &QTimer::timeout, [&] {
        const QStringList sent = frames();
        if (!beforeAnswer.isEmpty() || sent.count("ONxxxxx") < 3) return;
        beforeAnswer = sent;
        greenBefore = green();
        port.write("B");
    });
    firmware.start(10);
    f->connectionManager->ouverture_port();
    firmware.stop();
    EXPECT_EQ(beforeAnswer, QStringList({"ONxxxxx", "ONxxxxx", "ONxxxxx"}))
        << "nothing but the query before the answer";
    EXPECT_FALSE(greenBefore);
    EXPECT_TRUE(green());
    EXPECT_TRUE(f->SComm1->isOpen());
    EXPECT_EQ(frames(), QStringList({"ONxxxxx", "ONxxxxx", "ONxxxxx"}) + kVersion + kDefaultUpload);
}

// A board that never answers (blank, say): the port stays open, so that it can be programmed,
// but the indicators stay red and nothing is uploaded.
TEST_F(RestartingBoard, AControllerThatNeverAnswersGetsNothingAndShowsRed) {
    f->connectionManager->ouverture_port();
    EXPECT_TRUE(f->SComm1->isOpen());
    EXPECT_EQ(f->Frame5->Shape1->color(), ConnectionManager::couleurDeconnecte());
    EXPECT_EQ(f->Frame3->Frame6->Shape2->color(), ConnectionManager::couleurDeconnecte());
    EXPECT_TRUE(QApplication::overrideCursor() == nullptr);
    EXPECT_EQ(f->Frame3->Label_defautP->text(), "Le contrôleur ne répond pas (port COM1)");
    const QStringList sent = frames();
    EXPECT_GE(sent.size(), 10) << "asked again and again for four seconds";
    EXPECT_EQ(sent.count("ONxxxxx"), sent.size()) << "and nothing else was sent";
}

} // namespace
