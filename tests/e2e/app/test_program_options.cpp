// grivo's start-up options for automation, the program run as a process against grivo-sim: a
// book stopped by a fault (--parametres --midi --perforer --quitter), then resumed from its
// context (--restituer --perforer --quitter); each time the program leaves by itself. It runs
// in a private PID namespace, so its exit sequence can end no other program.

#include "book_plan.h"
#include "grivo_program.h"
#include "qt_printers.h"
#include "set_files.h"
#include "sim_process.h"
#include "window_with_machine.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

long y_moved(const QStringList& frames) {
    long y = 0;
    for (const QString& f : frames)
        if (f.startsWith("MY")) y += f.mid(2).toLong();
    return y;
}

} // namespace

TEST(ProgramOptions, AFaultThenTheContextResumedEachTimeLeavingByItself) {
    QString why;
    if (in_private_pid_namespace({"true"}, &why).isEmpty()) GTEST_SKIP() << why.toStdString();
    QTemporaryDir tmp, dossier;
    const QDir d(dossier.path());
    ASSERT_TRUE(write_file(d.filePath("Orgue.set"), set_file_bytes(run_set(7))));
    const std::string tune = tune_file(tune50());
    ASSERT_TRUE(write_file(d.filePath("morceau.mid"),
                           QByteArray(tune.data(), static_cast<qsizetype>(tune.size()))));
    const score::PunchList plan = cli_plan(d.filePath("morceau.mid"), d.filePath("Orgue.set"));
    ASSERT_GT(plan.size(), 50u);

    SimProcess first;
    ASSERT_TRUE(first.start({"--vitesse", "0", "--c-poincon", "40"}, 7))
        << first.error().toStdString();
    const ProgramRun stopped =
        run_grivo_alone({"--dossier", d.path(), "--parametres", d.filePath("Orgue.set"), "--midi",
                         d.filePath("morceau.mid"), "--perforer", "--quitter"},
                        tmp.path());
    ASSERT_TRUE(stopped.finished) << stopped.err.toStdString();
    EXPECT_TRUE(stopped.out.contains("Erreur cycle de perforation - Contexte sauvegardé"))
        << stopped.out.toStdString();
    EXPECT_FALSE(stopped.out.contains("Perforation terminée"));
    ASSERT_TRUE(QFile::exists(d.filePath("Perfo_en_cours.sav")));
    const QStringList frames1 = first.frames();
    EXPECT_EQ(frames1.last(), "ZGxxxxx") << "the exit sequence closed the group";
    const QStringList holes1 = first.holes();
    first.stop();

    SimProcess second; // another controller; the cardboard stands where the first left it
    ASSERT_TRUE(second.start({"--vitesse", "0"}, 7)) << second.error().toStdString();
    const ProgramRun resumed =
        run_grivo_alone({"--dossier", d.path(), "--restituer", d.filePath("Perfo_en_cours.sav"),
                         "--perforer", "--quitter"},
                        tmp.path());
    ASSERT_TRUE(resumed.finished) << resumed.err.toStdString();
    EXPECT_TRUE(resumed.out.contains("Ouverture d'un fichier Midi")) << resumed.out.toStdString();
    EXPECT_TRUE(resumed.out.contains("Perforation terminée")) << resumed.out.toStdString();
    EXPECT_EQ(unique_sorted(holes1 + shifted(second.holes(), y_moved(frames1))),
              expected_book(plan, default_scale(), 0, 1 << 30, 2, 10));
}
