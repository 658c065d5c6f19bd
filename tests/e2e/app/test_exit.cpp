// The exit sequence with the port open, against the simulated controller: the command group
// is closed ("ZGxxxxx" is the last frame), the port is closed, the terminator runs once.

#include "link/machine_link.h"
#include "sim_process.h"
#include "window/exit_sequence.h"
#include "window_parts.h"

#include <QAction>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace grivo;

TEST(ExitWithThePortOpen, ClosesTheCommandGroupThenThePort) {
    test::SimProcess sim;
    ASSERT_TRUE(sim.start({"--vitesse", "0"}, 5)) << sim.error().toStdString();
    QTemporaryDir dir;
    Form1 f(dir.path().toStdString());
    int terminations = 0;
    f.exitSequence->terminator = [&] { ++terminations; };
    ASSERT_TRUE(f.SComm1->setPortNumber(5));
    ASSERT_TRUE(f.SComm1->open()) << f.SComm1->lastError().toStdString();
    f.show();

    f.menus->quitter->trigger();
    f.close(); // the window's own close request after the sequence: nothing more

    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(f.SComm1->isOpen());
    ASSERT_TRUE(sim.waitForFrames(1));
    EXPECT_EQ(sim.frames(), QStringList({"ZGxxxxx"})) << sim.frames().join(" ").toStdString();
}
