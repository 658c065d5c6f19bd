// grivo --parametres F.set --regler-mode-rapide --quitter where the tuning cannot run leaves
// with status 2 and says why: no machine on the port, or a controller that is not our
// firmware (grivo-sim without its fast mode answers no version query). Nothing is written.
// The program runs as a process, in a private PID namespace.

#include "grivo_program.h"
#include "set_files.h"
#include "sim_process.h"
#include "window_with_machine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

struct RefusalCase {
    const char* name;
    bool machine; // grivo-sim on the port (not our firmware)
    const char* told;
};

class TuningRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(TuningRefused, LeavesWithStatus2) {
    const RefusalCase& c = GetParam();
    QString why;
    if (in_private_pid_namespace({"true"}, &why).isEmpty()) GTEST_SKIP() << why.toStdString();
    QTemporaryDir tmp, dossier;
    const QDir d(dossier.path());
    ASSERT_TRUE(write_file(d.filePath("Orgue.set"), set_file_bytes(run_set(7))));
    SimProcess sim;
    if (c.machine) {
        ASSERT_TRUE(sim.start({"--vitesse", "0"}, 7)) << sim.error().toStdString();
    }
    // No machine: an empty ports folder of the test, so that no real device is tried.
    const QString ports = c.machine ? sim.folder() : d.filePath("ports");
    ASSERT_TRUE(QDir().mkpath(ports));
    const ProgramRun r =
        run_grivo_alone({"--dossier", d.path(), "--parametres", d.filePath("Orgue.set"),
                         "--regler-mode-rapide", "--quitter"},
                        tmp.path(), ports);
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.status, 2) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.told))) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(d.filePath("Orgue.set.grivo")));
    if (c.machine) {
        const QStringList frames = sim.frames();
        EXPECT_TRUE(frames.contains("QVxxxxx")) << frames.join(' ').toStdString();
        for (const QString& f : frames)
            EXPECT_FALSE(f.startsWith("MX") || f.startsWith("mX") || f.startsWith("MY"))
                << "nothing moves: " << f.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TuningRefused,
    ::testing::Values(
        RefusalCase{"noMachine", false,
                    "Réglage du mode rapide impossible : machine non connectée"},
        RefusalCase{"notOurFirmware", true,
                    "Réglage du mode rapide impossible : Le contrôleur ne connaît pas le mode "
                    "rapide"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
