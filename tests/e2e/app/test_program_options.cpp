// grivo's start-up options for automation. As a process against grivo-sim: a book punched
// (--parametres --midi --perforer --quitter) and the program leaving by itself with status 0,
// ending no other grivo, in a private PID namespace all the same, so that a fault of the exit
// sequence could end no program of the machine. In process, on the window's virtual clock, the
// options as the program applies them and its event loop left by the exit sequence: a book
// stopped by a fault, then resumed from its context, each time leaving with its status; then the
// statuses of a refusal and of nothing to punch, and a box nobody answers; a context left during
// an advance, refused without --position-carton (nothing punched) and resumed with it; a run
// that ends tells its end once.

#include "book_plan.h"
#include "grivo_program.h"
#include "qt_printers.h"
#include "set_files.h"
#include "sim_process.h"
#include "window_with_machine.h"

#include "app/dialogs.h"
#include "run/advance_record.h"
#include "run/context_side_file.h"
#include "window/startup_options.h"

#include <QDir>
#include <QFile>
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

std::string path_bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The program left to itself, in process: what it would write on standard output (its service
// messages and the text of every box nobody answers, a line each), the status it left with,
// and whether the platform's terminator, which ends every grivo of the user, ran.
struct Left {
    std::optional<int> status;
    QString out;
    bool endedEveryGrivo = false;
};

Left leave_with(WindowWithMachine& w, const StartupOptions& options) {
    Left r;
    QStringList out;
    QObject context;
    QObject::connect(w.f->messages, &MessageLines::serviceWritten, &context,
                     [&out](const QString& t) { out << t; });
    // With --quitter no box waits for an answer.
    UnattendedDialogs unattended([&out](const QString& t) { out << t; });
    w.f->setDialogs(&unattended);
    w.f->exitSequence->terminator = [&r] { r.endedEveryGrivo = true; };
    apply_startup_options(*w.f, options);
    r.status = run_until_exit();
    w.f->setDialogs(&w.dialogs);
    r.out = out.join('\n');
    return r;
}

StartupOptions punch_and_leave(const QString& set, const QString& midi) {
    StartupOptions o;
    o.parametres = path_bytes(set);
    o.midi = path_bytes(midi);
    o.perforer = true;
    o.quitter = true;
    return o;
}

sim::FaultScript failed_stroke(int k) {
    sim::FaultScript f;
    f.c_poincon = k;
    return f;
}

} // namespace

TEST(ProgramOptions, AsAProgramPunchesTheBookAndLeavesByItself) {
    QString why;
    if (in_private_pid_namespace({"true"}, &why).isEmpty()) GTEST_SKIP() << why.toStdString();
    QTemporaryDir tmp, dossier;
    const QDir d(dossier.path());
    ASSERT_TRUE(write_file(d.filePath("Orgue.set"), set_file_bytes(run_set(7))));
    ASSERT_TRUE(write_bytes(d.filePath("morceau.mid"), tune_file(short_tune())));
    const score::PunchList plan = cli_plan(d.filePath("morceau.mid"), d.filePath("Orgue.set"));
    ASSERT_FALSE(plan.empty());

    SimProcess sim;
    ASSERT_TRUE(sim.start({"--vitesse", "0"}, 7)) << sim.error().toStdString();
    const ProgramRun r =
        run_grivo_alone({"--dossier", d.path(), "--parametres", d.filePath("Orgue.set"), "--midi",
                         d.filePath("morceau.mid"), "--perforer", "--quitter"},
                        tmp.path(), {}, true);
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.status, kStatutTermine) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.decoyAlive) << "--quitter ends this program alone";
    EXPECT_TRUE(r.out.contains("Perforation terminée")) << r.out.toStdString();
    const QStringList frames = sim.frames();
    EXPECT_EQ(frames.last(), "ZGxxxxx") << "the exit sequence closed the group";
    EXPECT_EQ(sim.holes(), expected_punches(plan, default_scale(), 0, 1 << 30, 2, 10));
}

TEST(ProgramOptions, AFaultThenTheContextResumedEachTimeLeavingByItself) {
    QTemporaryDir dossier;
    const QDir d(dossier.path());
    ASSERT_TRUE(write_file(d.filePath("Orgue.set"), set_file_bytes(run_set(7))));
    ASSERT_TRUE(write_bytes(d.filePath("morceau.mid"), tune_file(tune50())));
    const score::PunchList plan = cli_plan(d.filePath("morceau.mid"), d.filePath("Orgue.set"));
    ASSERT_GT(plan.size(), 50u);

    const QString sav = d.filePath("Perfo_en_cours.sav");
    QStringList frames1, holes1;
    {
        WindowWithMachine first(instant_machine(failed_stroke(40)), d.path());
        const Left stopped =
            leave_with(first, punch_and_leave(d.filePath("Orgue.set"), d.filePath("morceau.mid")));
        ASSERT_TRUE(stopped.status.has_value()) << stopped.out.toStdString();
        EXPECT_EQ(*stopped.status, kStatutDefaut) << stopped.out.toStdString();
        EXPECT_FALSE(stopped.endedEveryGrivo) << "--quitter ends this program alone";
        EXPECT_TRUE(stopped.out.contains("Erreur cycle de perforation - Contexte sauvegardé"))
            << stopped.out.toStdString();
        EXPECT_FALSE(stopped.out.contains("Perforation terminée"));
        ASSERT_TRUE(QFile::exists(sav));
        frames1 = first.frames();
        EXPECT_EQ(frames1.last(), "ZGxxxxx") << "the exit sequence closed the group";
        holes1 = first.holes();
    }

    // Another program on another controller; the cardboard stands where the first left it.
    WindowWithMachine second(instant_machine(), d.path());
    const long step = saved_step(sav);
    StartupOptions o;
    o.restituer = path_bytes(sav);
    o.perforer = true;
    o.quitter = true;
    const Left resumed = leave_with(second, o);
    ASSERT_TRUE(resumed.status.has_value()) << resumed.out.toStdString();
    EXPECT_EQ(*resumed.status, kStatutTermine) << resumed.out.toStdString();
    EXPECT_FALSE(resumed.endedEveryGrivo);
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
    QTemporaryDir dossier;
    const QDir d(dossier.path());
    ASSERT_TRUE(write_file(d.filePath("Orgue.set"), set_file_bytes(run_set(7))));
    ASSERT_TRUE(write_bytes(d.filePath("morceau.mid"), tune_file(short_tune())));
    // Note 20 is on no track of the scale.
    ASSERT_TRUE(write_bytes(d.filePath("grave.mid"), tune_file({{100, 200, 20}})));
    ASSERT_TRUE(write_bytes(d.filePath("abime.mid"), "MThd, mais pas un fichier Midi"));
    const QString set = d.filePath("Orgue.set");

    struct Case {
        const char* name;
        StartupOptions options;
        int machinePort; // where the machine is offered; the file names COM7
        int status;
        const char* said; // a line of standard output
    };
    const StartupOptions noSet = punch_and_leave({}, d.filePath("morceau.mid")); // no --parametres
    const Case cases[] = {
        {"no machine on the port", punch_and_leave(set, d.filePath("morceau.mid")), 8, kStatutRefus,
         "Perforation impossible : machine non connectée (port COM7)"},
        {"a MIDI file without a parameter file", noSet, 7, kStatutRefus,
         "Fichier Midi non converti : aucun fichier de paramètres chargé"},
        {"no note on a track", punch_and_leave(set, d.filePath("grave.mid")), 7, kStatutRien,
         "Aucune note de ce fichier Midi sur une piste de l'instrument"},
        // The reader's message box goes to standard output; nobody has to answer it.
        {"a box nobody answers", punch_and_leave(set, d.filePath("abime.mid")), 7, kStatutRefus,
         "Midifile corrupt, header MTrk not in file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowWithMachine w(instant_machine(), d.path(), {}, c.machinePort);
        const Left r = leave_with(w, c.options);
        ASSERT_TRUE(r.status.has_value()) << r.out.toStdString();
        EXPECT_EQ(*r.status, c.status) << r.out.toStdString();
        EXPECT_FALSE(r.endedEveryGrivo);
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.said))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains("Perforation terminée"));
    }
}

// A book left during its tenth advance (the window leaves from inside the advance's wait:
// nothing is written after, as after a kill): its side file records the advance, the cardboard
// stands at its end. Left to itself, the restore cannot ask: refused (status 2) with the
// question, nothing punched; an answer that is neither step is refused too; the right one
// resumes the book, whose run then tells its end once.
TEST(ProgramOptions, AContextLeftDuringAnAdvanceNeedsTheCardboardsPosition) {
    QTemporaryDir dossier;
    const QDir d(dossier.path());
    ASSERT_TRUE(write_file(d.filePath("Orgue.set"), set_file_bytes(run_set(7))));
    ASSERT_TRUE(write_bytes(d.filePath("morceau.mid"), tune_file(tune50())));
    const score::PunchList plan = cli_plan(d.filePath("morceau.mid"), d.filePath("Orgue.set"));
    const QString sav = d.filePath("Perfo_en_cours.sav");
    QStringList holes1;
    long y1 = 0;
    {
        WindowWithMachine first(instant_machine(), d.path());
        ASSERT_TRUE(first.loadSet(run_set(7)));
        first.dialogs.openAnswers.push_back({d.filePath("morceau.mid")});
        first.f->menus->Ouvre_midi->trigger();
        int advances = 0;
        QObject context;
        QObject::connect(first.f->SComm1, &MachineLink::frameSent, &context,
                         [&](const QByteArray& b) {
                             if (b.startsWith("MY") && ++advances == 10) first.quitLater();
                         });
        first.perforer();
        holes1 = first.holes();
        y1 = first.machine().y();
    }
    const std::optional<ContextSide> side = read_context_side(path_bytes(sav));
    ASSERT_TRUE(side && side->avance);
    const run::AvanceEnCours avance = *side->avance;
    ASSERT_EQ(y1, (avance.b - 2) * 10) << "the machine made the advance";

    StartupOptions o;
    o.restituer = path_bytes(sav);
    o.perforer = true;
    o.quitter = true;
    struct Refusal {
        const char* name;
        std::optional<std::string> position;
        std::string said;
    };
    for (const Refusal& c :
         {Refusal{"no answer", std::nullopt, run::question_coupure(avance.a, avance.b)},
          Refusal{"neither step", "99", "Option --position-carton 99 refusée"}}) {
        SCOPED_TRACE(c.name);
        WindowWithMachine w(instant_machine(), d.path());
        o.position_carton = c.position;
        const Left r = leave_with(w, o);
        ASSERT_TRUE(r.status.has_value()) << r.out.toStdString();
        EXPECT_EQ(*r.status, kStatutRefus) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromStdString(c.said))) << r.out.toStdString();
        for (const QString& f : w.frames())
            EXPECT_FALSE(f.startsWith("CZ") || f.startsWith("MY") || f.startsWith("oR"))
                << "nothing moved: " << f.toStdString();
        EXPECT_TRUE(w.holes().isEmpty());
    }

    WindowWithMachine second(instant_machine(), d.path());
    o.position_carton = std::to_string(avance.b);
    RunWatch watch(*second.f);
    const Left resumed = leave_with(second, o);
    ASSERT_TRUE(resumed.status.has_value()) << resumed.out.toStdString();
    EXPECT_EQ(*resumed.status, kStatutTermine) << resumed.out.toStdString();
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"})) << "ended once";
    EXPECT_EQ(two_runs_make_the_book(expected_punches(plan, default_scale(), 0, 1 << 30, 2, 10),
                                     holes1, shifted(second.holes(), y1), (avance.b - 2) * 10),
              "");

    // The option with a context that records no advance: said, then ignored.
    ASSERT_FALSE(read_context_side(path_bytes(sav))->avance);
    WindowWithMachine third(instant_machine(), d.path());
    o.position_carton = "12";
    const Left ignored = leave_with(third, o);
    ASSERT_TRUE(ignored.status.has_value());
    EXPECT_EQ(*ignored.status, kStatutTermine) << ignored.out.toStdString();
    EXPECT_TRUE(ignored.out.contains(run::kPositionCartonIgnoree)) << ignored.out.toStdString();
}
