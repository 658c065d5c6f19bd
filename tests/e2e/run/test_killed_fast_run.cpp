// grivo killed at random points of a book in the fast mode on grivo-sim (the seed is printed;
// GRIVO_GRAINE sets it), then its context restored without and with the answer about the
// cardboard: the physical book exact, or a refusal before any stroke (killed_run_sim.h). The
// simulator goes on alone with what it was streamed, and stops after the command in progress
// once nothing has come for 1.5 s.

#include "killed_run_sim.h"

#include <cstdlib>
#include <random>

using namespace grivo;
using namespace grivo::test;

TEST(KilledFastRun, AtRandomPoints) {
    QString why;
    if (in_private_pid_namespace({"true"}, &why).isEmpty()) GTEST_SKIP() << why.toStdString();
    KilledBook b;
    make_killed_book(b, slow_set(), tune_file(short_tune()));
    const char* given = std::getenv("GRIVO_GRAINE");
    const unsigned seed =
        given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::printf("[ seed ] GRIVO_GRAINE=%u\n", seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> motion(1, static_cast<int>(b.motions.size()) - 1);
    for (int i = 0; i < 2; ++i)
        kill_and_restore_on_sim({KillPoint::AtMotion, motion(random)}, kFastModeSide,
                                {"--mode-rapide", "1"});
}
