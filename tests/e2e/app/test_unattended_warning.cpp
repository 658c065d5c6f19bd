// The warning before punching with nobody to answer: grivo --perforer --quitter on a book whose
// checks found something punches it all the same, says the counts on standard output (and in
// the journal) and never waits for an answer. The program runs as a process against grivo-sim,
// in a private PID namespace.

#include "book_plan.h"
#include "grivo_program.h"
#include "set_files.h"
#include "sim_process.h"
#include "window_with_machine.h"

#include "window/startup_options.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

TEST(UnattendedWarning, TheCountsAreToldAndTheBookIsPunched) {
    QString why;
    if (in_private_pid_namespace({"true"}, &why).isEmpty()) GTEST_SKIP() << why.toStdString();
    QTemporaryDir tmp, dossier;
    const QDir d(dossier.path());
    ASSERT_TRUE(write_file(d.filePath("Orgue.set"), set_file_bytes(run_set(7))));
    std::vector<TuneNote> notes = short_tune();
    notes.push_back({1500, 30, 61}); // on no track
    const std::string bytes = tune_file(notes);
    ASSERT_TRUE(write_file(d.filePath("air.mid"), QByteArray::fromStdString(bytes)));
    const score::PunchList plan = cli_plan(d.filePath("air.mid"), d.filePath("Orgue.set"));
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--vitesse", "0"}, 7)) << sim.error().toStdString();

    const ProgramRun r =
        run_grivo_alone({"--dossier", d.path(), "--parametres", d.filePath("Orgue.set"), "--midi",
                         d.filePath("air.mid"), "--perforer", "--quitter"},
                        tmp.path(), sim.folder());
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.status, kStatutTermine) << r.err.toStdString();
    const QStringList out = r.out.split('\n');
    const qsizetype counts =
        out.indexOf("Le carton comporte 1 note hors gamme, 0 notes fusionnées, 0 ponts trop fins.");
    ASSERT_GE(counts, 0) << r.out.toStdString();
    EXPECT_LT(counts, out.indexOf("Perforation en cours")) << "told before the run";
    EXPECT_FALSE(r.out.contains("Perforer quand même")) << "nobody is asked";
    EXPECT_TRUE(r.out.contains("Perforation terminée"));
    EXPECT_EQ(sim.holes(), expected_punches(plan, default_scale(), 0, 1 << 30, 2, 10));
}
