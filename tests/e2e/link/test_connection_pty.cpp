// The link to the simulated controller over real pseudo-terminals, on the real clock: a device
// removed releases its port, a port appearing in and leaving the ports folder connects and
// disconnects, a controller that dies is shown and its return reconnects, and a board that has
// just restarted is answered only after its bootloader.
#include "bare_port.h"
#include "link/device_watcher.h"
#include "window_with_sim.h"

#include <QApplication>
#include <QTimer>

using namespace grivo;
using namespace grivo::test;

namespace {

const QString kDetected = QStringLiteral("Carte arduino détectée\r\n");

bool pointer_normal() {
    return QApplication::overrideCursor() == nullptr;
}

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
TEST(RestartingBoard, TheUploadWaitsForTheControllersAnswer) {
    BarePort port;
    ASSERT_TRUE(port.ok());
    qputenv("GRIVO_PORTS", port.folder().toUtf8());
    QTemporaryDir programFolder;
    ScriptedDialogs dialogs;
    Form1 f(programFolder.path().toStdString());
    f.setDialogs(&dialogs);
    f.exitSequence->terminator = [] {};
    f.Frame5->AdressePort->blockSignals(true);
    f.Frame5->AdressePort->setText("1");
    f.Frame5->AdressePort->blockSignals(false);
    QByteArray received;
    // The frames the host sent so far.
    const auto frames = [&] {
        received += port.readAvailable();
        QStringList out = QString::fromLatin1(received).split('\n');
        out.removeLast(); // what follows the last LF
        return out;
    };
    const auto green = [&] {
        return f.Frame5->Shape1->color() == ConnectionManager::couleurConnecte() ||
               f.Frame3->Frame6->Shape2->color() == ConnectionManager::couleurConnecte();
    };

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
    f.connectionManager->ouverture_port();
    firmware.stop();
    EXPECT_EQ(beforeAnswer, QStringList({"ONxxxxx", "ONxxxxx", "ONxxxxx"}))
        << "nothing but the query before the answer";
    EXPECT_FALSE(greenBefore);
    EXPECT_TRUE(green());
    EXPECT_TRUE(f.SComm1->isOpen());
    EXPECT_EQ(frames(), QStringList({"ONxxxxx", "ONxxxxx", "ONxxxxx"}) + kDefaultUpload);
}

} // namespace
