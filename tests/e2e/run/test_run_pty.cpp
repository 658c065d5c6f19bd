// A whole run over a real pseudo-terminal against grivo-sim, on the real clock: the virtual book
// equals the plan. (The runs' sequences are tested in process on the virtual clock.)

#include "../link/window_with_sim.h"
#include "book_plan.h"
#include "window_with_machine.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr int kPort = 7;

// The window beside grivo-sim, Orgue.set chosen in File1 (which connects), the tune opened.
bool ready(WindowWithSim& w, const std::string& tune) {
    if (!w.start(kPort)) return false;
    const QString set = QDir(w.programFolder.path()).filePath("Orgue.set");
    if (!write_file(set, set_file_bytes(run_set(kPort))) || !click_file(*w.f, "Orgue.set"))
        return false;
    return w.connected() && w.openTune(tune);
}

} // namespace

TEST(RunOverAPty, TheVirtualBookEqualsThePlan) {
    WindowWithSim w;
    ASSERT_TRUE(ready(w, tune_file(short_tune()))) << w.sim.error().toStdString();
    const score::PunchList plan = w.f->scoreImport->valeurs.PunchList;
    RunWatch watch(*w.f);
    w.f->Frame3->Command11->click();
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    const QStringList frames = w.journal(); // every frame, and so every hole, is in
    EXPECT_EQ(frames.last(), "ZGxxxxx");
    EXPECT_EQ(w.sim.holes(), expected_punches(plan, default_scale(), 0, 1 << 30, 2, 10));
}
