// The exit sequence with the port closed: nothing is sent, every window is closed, and the
// process terminator runs once however many close requests arrive. The window runs on a virtual
// clock: the sequence's wait costs no wall time.

#include "app/clock.h"
#include "app/form3.h"
#include "link/eeprom_utility.h"
#include "link/machine_link.h"
#include "window/exit_sequence.h"
#include "window_parts.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace grivo;

namespace {
Platform on_clock(std::shared_ptr<Clock> clock) {
    Platform p;
    p.clock = std::move(clock);
    return p;
}

struct Session {
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    QTemporaryDir dir;
    Form1 f{dir.path().toStdString(), on_clock(clock)};
    int terminations = 0;
    int frames = 0;
    Session() {
        f.exitSequence->terminator = [this] { ++terminations; };
        QObject::connect(f.SComm1, &MachineLink::frameSent, [this] { ++frames; });
        f.show();
        f.menus->apropos->trigger();
    }
};

enum class Request { Quitter, CloseBox };

void request(Form1& f, Request r) {
    if (r == Request::Quitter)
        f.menus->quitter->trigger();
    else
        f.close();
}
} // namespace

TEST(ExitSequence, QuitterAndTheCloseBoxRunTheSequenceOnce) {
    for (const auto& [first, second] : {std::pair{Request::Quitter, Request::CloseBox},
                                        std::pair{Request::CloseBox, Request::CloseBox},
                                        std::pair{Request::CloseBox, Request::Quitter}}) {
        Session t;
        request(t.f, first);
        request(t.f, second);
        EXPECT_EQ(t.terminations, 1);
        EXPECT_EQ(t.frames, 0);
        EXPECT_FALSE(t.f.isVisible());
        EXPECT_FALSE(t.f.form3()->isVisible());
        EXPECT_FALSE(t.f.SComm1->isOpen());
    }
}

TEST(ExitSequence, NoTimerRunsAfterTheExitAndTheEepromUtilityCloses) {
    Session t;
    Form1& f = t.f;
    f.eepromUtility->affichage();
    ASSERT_TRUE(f.eepromUtility->form2()->isVisible());
    // The detector poll, the delayed start and the punch watchdog, all running.
    for (ClockTimer* timer : {f.Timer1, f.Timer2, f.WD_timer})
        timer->start();
    f.menus->quitter->trigger();
    for (ClockTimer* timer : {f.Timer1, f.Timer2, f.WD_timer})
        EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
    EXPECT_FALSE(f.eepromUtility->form2()->isVisible());
}

TEST(ExitSequence, ACloseRequestDuringTheWaitDoesNotStartItAgain) {
    Session t;
    Form1& f = t.f;
    int closesDuringWait = 0;
    // A second request arrives while the sequence waits its 400 ms.
    QTimer::singleShot(0, &f, [&] {
        ++closesDuringWait;
        f.close();
        f.menus->quitter->trigger();
    });
    f.menus->quitter->trigger();
    EXPECT_EQ(closesDuringWait, 1);
    EXPECT_EQ(t.terminations, 1);
}
