// The live display of the sensors: the poll every 100 ms ("VDxxxxx" and a value exchange), the
// colours of the indicators in four- and two-sensor mode, the frames it disables, the timer
// stopped by a page change (in process, on the window's virtual clock), and one poll at a time
// when the controller is slow to answer (a bare line answered by the test, on the real clock).

#include "app/clock.h"
#include "app/wait.h"
#include "bare_port.h"
#include "link/serial_line.h"
#include "manual/detector_display.h"
#include "sim_process.h"
#include "window_with_machine.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);

QColor button_face(const QWidget* w) {
    return w->palette().color(QPalette::Button);
}

struct Lamps {
    QColor Poin_B, Poin_H, Det_L4, Det_T3;
};

Lamps lamps(Form1& f) {
    DetectorPanel& d = *f.Detecteur;
    return {d.Poin_B->color(), d.Poin_H->color(), d.Det_L[4]->color(), d.Det_T[3]->color()};
}

} // namespace

TEST(DetectorDisplay, PollsAndColoursWhileOnThenGivesBackTheFrames) {
    sim::MachineSettings machine = instant_machine();
    machine.capteurs = "OOxOx";
    WindowWithMachine w(machine, {}, {}, 10);
    Form1& f = *w.f;
    f.connectionManager->ouverture_port();
    ASSERT_TRUE(w.connected());
    f.pages->fenetre_moteurs_Click();
    f.Detecteur->visu_detecteurs->click();
    EXPECT_TRUE(f.Timer1->isActive());
    EXPECT_EQ(f.Timer1->interval(), 100);
    EXPECT_FALSE(f.axe->isEnabled());
    EXPECT_FALSE(f.Calibration_axes->isEnabled());
    ASSERT_TRUE(w.waitFor([&] { return f.Detecteur->Poin_H->color() == kRed; }));
    const Lamps on = lamps(f);
    EXPECT_EQ(on.Poin_B, kRed);
    EXPECT_EQ(on.Poin_H, kRed);
    EXPECT_EQ(on.Det_L4, kWhite);
    EXPECT_EQ(on.Det_T3, kRed);
    // Each poll: the sensor query and the lone LF of its value, nothing after the value.
    const QStringList frames = w.frames();
    const QStringList polls = frames.mid(kConnection.size());
    ASSERT_GE(polls.size(), 2);
    for (qsizetype i = 0; i + 1 < polls.size(); i += 2) {
        EXPECT_EQ(polls[i], "VDxxxxx");
        EXPECT_EQ(polls[i + 1], "LF");
    }

    // Two-sensor mode: the low punch sensor and the rotary one are not used.
    f.Detecteur->Check1->setChecked(true);
    ASSERT_TRUE(w.waitFor(
        [&] { return f.Detecteur->Poin_B->color() == button_face(f.Detecteur->Poin_B); }));
    EXPECT_EQ(f.Detecteur->Det_T[3]->color(), button_face(f.Detecteur->Det_T[3]));
    EXPECT_EQ(f.Detecteur->Poin_H->color(), kRed);

    f.Detecteur->visu_detecteurs->click();
    EXPECT_FALSE(f.Timer1->isActive());
    EXPECT_TRUE(f.axe->isEnabled());
    EXPECT_TRUE(f.Calibration_axes->isEnabled());
    for (Indicator* i :
         {f.Detecteur->Poin_B, f.Detecteur->Poin_H, f.Detecteur->Det_L[4], f.Detecteur->Det_T[3]})
        EXPECT_EQ(i->color(), button_face(i));
}

TEST(DetectorDisplay, LeavingThePageStopsThePollAndTheNextClickSwitchesOff) {
    WindowWithMachine w(instant_machine(), {}, {}, 10);
    Form1& f = *w.f;
    f.pages->fenetre_moteurs_Click();
    f.Detecteur->visu_detecteurs->click();
    ASSERT_TRUE(f.Timer1->isActive());
    f.pages->fenetre_perforation_Click();
    EXPECT_FALSE(f.Timer1->isActive());
    EXPECT_TRUE(f.detectorDisplay->AffichageDetecteurs);
    EXPECT_FALSE(f.axe->isEnabled());
    f.pages->fenetre_moteurs_Click();
    f.Detecteur->visu_detecteurs->click();
    EXPECT_FALSE(f.detectorDisplay->AffichageDetecteurs);
    EXPECT_FALSE(f.Timer1->isActive());
    EXPECT_TRUE(f.axe->isEnabled());
}

TEST(DetectorDisplay, ATickThatFindsAPollWaitingIsSkipped) {
    // A controller that takes its time: the test answers by hand.
    BarePort port(1);
    ASSERT_TRUE(port.ok());
    Platform platform;
    platform.portsFolder = port.folder();
    QTemporaryDir folder;
    Form1 f(folder.path().toStdString(), std::move(platform));
    ASSERT_TRUE(f.SComm1->setPortNumber(1));
    ASSERT_TRUE(f.SComm1->open());
    f.pages->fenetre_moteurs_Click();

    // While the first poll waits for its value, the operator switches the display off and on
    // again, which starts the timer anew: its ticks come while that poll still waits.
    QByteArray sentWhileWaiting;
    int ticksWhileWaiting = 0;
    bool restarted = false;
    QObject::connect(f.SComm1, &MachineLink::frameSent, [&](const QByteArray& bytes) {
        if (bytes == "\n" && !restarted) {
            restarted = true;
            QTimer::singleShot(0, [&] {
                f.Detecteur->visu_detecteurs->click();
                f.Detecteur->visu_detecteurs->click();
            });
        } else if (restarted) {
            sentWhileWaiting += bytes;
        }
    });
    QObject::connect(f.Timer1, &ClockTimer::timeout, [&] {
        if (!restarted || !f.detectorDisplay->pollEnCours()) return;
        if (++ticksWhileWaiting == 3) port.write("xxOxx"); // the value, at last
    });
    // Past a generous limit the link is closed, which ends any wait.
    Deadline limit(sim_wait_limit_ms, [&] { f.SComm1->close(); });
    f.Detecteur->visu_detecteurs->click();
    attendre_que([&] { return f.Detecteur->Det_L[4]->color() == kRed || limit.expired(); });
    ASSERT_FALSE(limit.expired());
    EXPECT_EQ(ticksWhileWaiting, 3);
    EXPECT_TRUE(sentWhileWaiting.isEmpty()) << sentWhileWaiting.toStdString();
    EXPECT_EQ(f.Detecteur->Poin_H->color(), kWhite);
    f.Detecteur->visu_detecteurs->click();
    f.SComm1->close();
}
