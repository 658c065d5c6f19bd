// grivo's start-up options for automation, the program run as a process against grivo-sim: a
// book stopped by a fault (--parametres --midi --perforer --quitter), then resumed from its
// context (--restituer --perforer --quitter); each time the program leaves by itself with its
// status, ending no other grivo. Then the statuses of a refusal and of nothing to punch, and a
// box nobody answers. Each runs in a private PID namespace all the same, so that a fault of the
// exit sequence could end no program of the machine.

#include "book_plan.h"
#include "grivo_program.h"
#include "qt_printers.h"
#include "set_files.h"
#include "sim_process.h"
#include "window_with_machine.h"

#include "window/startup_options.h"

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

// Line 2 of a context file: the step it resumes at.
long saved_step(const QString& sav) {
    return file_bytes(sav).split('\n').value(1).trimmed().toLong();
}

bool write_bytes(const QString& path, const std::string& bytes) {
    return write_file(path, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace

TEST(ProgramOptions, AFaultThenTheContextResumedEachTimeLeavingByItself) {
    QString why;
    if (in_private_pid_namespace({"true"}, &why).isEmpty()) GTEST_SKIP() << why.toStdString();
    QTemporaryDir tmp, dossier;
    const QDir d(dossier.path());
    ASSERT_TRUE(write_file(d.filePath("Orgue.set"), set_file_bytes(run_set(7))));
    ASSERT_TRUE(write_bytes(d.filePath("morceau.mid"), tune_file(tune50())));
    const score::PunchList plan = cli_plan(d.filePath("morceau.mid"), d.filePath("Orgue.set"));
    ASSERT_GT(plan.size(), 50u);

    SimProcess first;
    ASSERT_TRUE(first.start({"--vitesse", "0", "--c-poincon", "40"}, 7))
        << first.error().toStdString();
    const ProgramRun stopped =
        run_grivo_alone({"--dossier", d.path(), "--parametres", d.filePath("Orgue.set"), "--midi",
                         d.filePath("morceau.mid"), "--perforer", "--quitter"},
                        tmp.path(), {}, true);
    ASSERT_TRUE(stopped.finished) << stopped.err.toStdString();
    EXPECT_EQ(stopped.status, kStatutDefaut) << stopped.err.toStdString();
    EXPECT_TRUE(stopped.decoyAlive) << "--quitter ends this program alone";
    EXPECT_TRUE(stopped.out.contains("Erreur cycle de perforation - Contexte sauvegardé"))
        << stopped.out.toStdString();
    EXPECT_FALSE(stopped.out.contains("Perforation terminée"));
    const QString sav = d.filePath("Perfo_en_cours.sav");
    ASSERT_TRUE(QFile::exists(sav));
    const QStringList frames1 = first.frames();
    EXPECT_EQ(frames1.last(), "ZGxxxxx") << "the exit sequence closed the group";
    const QStringList holes1 = first.holes();
    first.stop();

    SimProcess second; // another controller; the cardboard stands where the first left it
    ASSERT_TRUE(second.start({"--vitesse", "0"}, 7)) << second.error().toStdString();
    const long step = saved_step(sav);
    const ProgramRun resumed = run_grivo_alone(
        {"--dossier", d.path(), "--restituer", sav, "--perforer", "--quitter"}, tmp.path());
    ASSERT_TRUE(resumed.finished) << resumed.err.toStdString();
    EXPECT_EQ(resumed.status, kStatutTermine) << resumed.err.toStdString();
    EXPECT_TRUE(resumed.out.contains("Ouverture d'un fichier Midi")) << resumed.out.toStdString();
    EXPECT_TRUE(resumed.out.contains("Perforation terminée")) << resumed.out.toStdString();
    // In the order punched: the first run a beginning of the book, the second the book from the
    // saved step on.
    EXPECT_EQ(two_runs_make_the_book(expected_punches(plan, default_scale(), 0, 1 << 30, 2, 10),
                                     holes1, shifted(second.holes(), y_moved(frames1)),
                                     (step - 2) * 10),
              "");
}

// Each way a run left to itself ends: its status, and what it said on standard output.
TEST(ProgramOptions, QuitterLeavesWithTheStatusOfWhatStoppedIt) {
    QString why;
    if (in_private_pid_namespace({"true"}, &why).isEmpty()) GTEST_SKIP() << why.toStdString();
    QTemporaryDir tmp, dossier, noPorts;
    const QDir d(dossier.path());
    ASSERT_TRUE(write_file(d.filePath("Orgue.set"), set_file_bytes(run_set(7))));
    ASSERT_TRUE(write_bytes(d.filePath("morceau.mid"), tune_file(short_tune())));
    // Note 20 is on no track of the scale.
    ASSERT_TRUE(write_bytes(d.filePath("grave.mid"), tune_file({{100, 200, 20}})));
    ASSERT_TRUE(write_bytes(d.filePath("abime.mid"), "MThd, mais pas un fichier Midi"));
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--vitesse", "0"}, 7)) << sim.error().toStdString();
    const QString set = d.filePath("Orgue.set");

    struct Case {
        const char* name;
        QStringList args;
        QString ports; // GRIVO_PORTS; the simulator's when empty
        int status;
        const char* said; // a line of standard output
    };
    const Case cases[] = {
        {"no machine on the port",
         {"--parametres", set, "--midi", d.filePath("morceau.mid"), "--perforer", "--quitter"},
         noPorts.path(),
         kStatutRefus,
         "Perforation impossible : machine non connectée (port COM7)"},
        {"a MIDI file without a parameter file",
         {"--midi", d.filePath("morceau.mid"), "--perforer", "--quitter"},
         {},
         kStatutRefus,
         "Fichier Midi non converti : aucun fichier de paramètres chargé"},
        {"no note on a track",
         {"--parametres", set, "--midi", d.filePath("grave.mid"), "--perforer", "--quitter"},
         {},
         kStatutRien,
         "Aucune note de ce fichier Midi sur une piste de l'instrument"},
        // The reader's message box goes to standard output; nobody has to answer it.
        {"a box nobody answers",
         {"--parametres", set, "--midi", d.filePath("abime.mid"), "--perforer", "--quitter"},
         {},
         kStatutRefus,
         "Midifile corrupt, header MTrk not in file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r =
            run_grivo_alone(QStringList{"--dossier", d.path()} + c.args, tmp.path(),
                            c.ports.isEmpty() ? sim.folder() : c.ports);
        ASSERT_TRUE(r.finished) << r.err.toStdString();
        EXPECT_EQ(r.status, c.status) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.said))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains("Perforation terminée"));
    }
}
