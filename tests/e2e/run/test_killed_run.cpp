// grivo killed at each point of an advance of the plain run (every command before it sent,
// while it runs, right after its "A") on grivo-sim, then its context restored without and with
// the answer about the cardboard: the physical book exact, or a refusal before any stroke
// (killed_run_sim.h).

#include "killed_run_sim.h"

using namespace grivo;
using namespace grivo::test;

TEST(KilledRun, AtEachPointOfAnAdvance) {
    QString why;
    if (in_private_pid_namespace({"true"}, &why).isEmpty()) GTEST_SKIP() << why.toStdString();
    for (const KillPoint p :
         {KillPoint::BeforeAdvance, KillPoint::DuringAdvance, KillPoint::AfterAnswer})
        kill_and_restore_on_sim({p, 2}, {}, {});
}
