// grivo killed (SIGKILL, its own process id only) in the middle of a book on grivo-sim, as a
// crash or a power cut stops it, then the context it left restored by another grivo process,
// without and with the operator's answer about the cardboard (--position-carton): the
// physical book (the simulator's virtual book, the second simulator standing where the first
// left the cardboard) is the whole book hole for hole in order, or the restore is refused
// before any stroke. At each point of an advance in the plain run (every command before it sent,
// while it runs, right after its "A"), and at random points of a book in the fast mode (the
// seed is printed; GRIVO_GRAINE sets it). On the real clock: the simulator runs in real time
// so that an advance takes long enough to be killed in.

#include "book_plan.h"
#include "grivo_program.h"
#include "killed_program.h"
#include "set_files.h"
#include "sim_process.h"
#include "window_with_machine.h"

#include "run/advance_record.h"
#include "window/startup_options.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr long kDebutY = 2; // the design defaults' first step (P / 2)
constexpr int kNbpasY = 10;

long y_of(long step) {
    return (step - kDebutY) * kNbpasY;
}

// Line 2 of a context file: the step it resumes at.
long saved_step(const QString& sav) {
    return file_bytes(sav).split('\n').value(1).trimmed().toLong();
}

// Slow enough to be killed in: a stroke of about 160 ms, an advance of 3 ms a motor step.
SetValues slow_set() {
    SetValues s = run_set(WindowWithMachine::kPort);
    s["TempoZ"] = "150";
    s["VitesseY"] = "3000";
    return s;
}

struct Book {
    QTemporaryDir folder;
    score::PunchList plan;
    QStringList whole;   // the holes in the order punched
    QStringList motions; // the plain run's motion frames
};

void make_book(Book& b, bool rapide) {
    write_book_files(b.folder.path(), slow_set(), tune_file(short_tune()), rapide);
    const QDir d(b.folder.path());
    b.plan = cli_plan(d.filePath("morceau.mid"), d.filePath("Orgue.set"));
    b.whole = expected_punches(b.plan, default_scale(), 0, 1 << 30, kDebutY, kNbpasY);
    for (const QString& f : expected_run_frames(b.plan, default_scale(), kDebutY, kNbpasY, 220))
        if (is_motion_frame(f)) b.motions << f;
}

// How the physical book differs from the whole book, for the record of each case: the holes
// in no place of the book, and the holes of the book never made.
QString difference(const QStringList& whole, const QStringList& physical) {
    QStringList missing = whole, wrong;
    for (const QString& h : physical)
        if (!missing.removeOne(h) && !whole.contains(h)) wrong << h;
    return QStringLiteral("%1 holes in a wrong place, %2 missing (of %3)")
        .arg(wrong.size())
        .arg(missing.size())
        .arg(whole.size());
}

// The context of the killed run restored by another grivo on a simulator of its own, in a copy
// of the program folder; `position` answers the question about the cardboard.
struct Restore {
    ProgramRun run;
    QStringList holes;   // the second simulator's
    QStringList motions; // the motion frames it received
    long resumedAt = -1; // the step the restore resumed at
};
Restore restore(const Book& b, const QString& copy, const QStringList& simOptions,
                std::optional<long> position) {
    Restore r;
    EXPECT_TRUE(copy_files(b.folder.path(), copy));
    SimProcess sim;
    EXPECT_TRUE(sim.start(simOptions + QStringList{"--vitesse", "0"}, WindowWithMachine::kPort))
        << sim.error().toStdString();
    const QString sav = QDir(copy).filePath("Perfo_en_cours.sav");
    r.resumedAt = position.value_or(saved_step(sav));
    QStringList args{"--dossier", copy, "--restituer", sav, "--perforer", "--quitter"};
    if (position) args << "--position-carton" << QString::number(*position);
    QTemporaryDir tmp;
    r.run = run_grivo_alone(args, tmp.path(), sim.folder());
    sim.stop();
    r.holes = sim.holes();
    for (const QString& f : sim.frames())
        if (is_motion_frame(f)) r.motions << f;
    return r;
}

// One kill and its two restores; every check made, what the kill left described in `said`.
void kill_and_restore(const Kill& k, bool rapide, const QStringList& simOptions) {
    SCOPED_TRACE(kill_name(k).toStdString());
    Book b;
    make_book(b, rapide);
    const QDir d(b.folder.path());
    RunExchange atKill, after;
    QString why;
    QTemporaryDir tmp;
    {
        SimProcess first;
        ASSERT_TRUE(
            first.start(simOptions + QStringList{"--vitesse", "1"}, WindowWithMachine::kPort))
            << first.error().toStdString();
        ASSERT_TRUE(kill_run(first,
                             {"--dossier", d.path(), "--parametres", d.filePath("Orgue.set"),
                              "--midi", d.filePath("morceau.mid"), "--perforer"},
                             tmp.path(), k, b.motions, atKill, after, why))
            << why.toStdString();
        first.stop();
        const QStringList holes1 = first.holes();
        const long y1 = after.yAnswered;
        const long physical = kDebutY + y1 / kNbpasY; // where the cardboard stands
        const QString sav = d.filePath("Perfo_en_cours.sav");
        const std::optional<std::pair<long, long>> record = recorded_advance(sav);
        std::printf("[ kill ] %s: %lld motion frames sent, %lld answered, %lld holes, cardboard "
                    "at step %ld, context at step %ld, advance recorded: %s\n",
                    kill_name(k).toUtf8().constData(), static_cast<long long>(atKill.motionsSent),
                    static_cast<long long>(after.letters.size()),
                    static_cast<long long>(holes1.size()), physical, saved_step(sav),
                    record ? QStringLiteral("%1 to %2")
                                 .arg(record->first)
                                 .arg(record->second)
                                 .toUtf8()
                                 .constData()
                           : "none");
        if (k.point == KillPoint::DuringAdvance) {
            ASSERT_TRUE(record) << "an advance in flight is recorded";
        }
        if (record) {
            EXPECT_TRUE(physical == record->first || physical == record->second)
                << "the cardboard stands at one of the steps the record names";
        } else {
            EXPECT_EQ(saved_step(sav), physical) << "the context says where the cardboard is";
        }

        // Without the answer: refused before any stroke when an advance was in flight.
        const Restore without = restore(b, d.filePath("sans"), simOptions, std::nullopt);
        if (record) {
            EXPECT_EQ(without.run.status, kStatutRefus) << without.run.out.toStdString();
            EXPECT_TRUE(without.run.out.contains(
                QString::fromStdString(run::question_coupure(record->first, record->second))))
                << without.run.out.toStdString();
            EXPECT_TRUE(without.motions.isEmpty()) << without.motions.join(' ').toStdString();
        } else {
            EXPECT_EQ(without.run.status, kStatutTermine) << without.run.out.toStdString();
            EXPECT_EQ(two_runs_make_the_book(b.whole, holes1, shifted(without.holes, y1),
                                             y_of(without.resumedAt)),
                      "");
        }
        // With the answer: the whole book.
        const Restore with = restore(b, d.filePath("avec"), simOptions, physical);
        std::printf("[ book ] without the answer: %s; with it: %s\n",
                    difference(b.whole, holes1 + shifted(without.holes, y1)).toUtf8().constData(),
                    difference(b.whole, holes1 + shifted(with.holes, y1)).toUtf8().constData());
        EXPECT_EQ(with.run.status, kStatutTermine) << with.run.out.toStdString();
        if (!record) {
            EXPECT_TRUE(with.run.out.contains(QString(run::kPositionCartonIgnoree)))
                << with.run.out.toStdString();
        }
        EXPECT_EQ(
            two_runs_make_the_book(b.whole, holes1, shifted(with.holes, y1), y_of(with.resumedAt)),
            "");
    }
}

} // namespace

TEST(KilledRun, AtEachPointOfAnAdvance) {
    QString why;
    if (in_private_pid_namespace({"true"}, &why).isEmpty()) GTEST_SKIP() << why.toStdString();
    for (const KillPoint p :
         {KillPoint::BeforeAdvance, KillPoint::DuringAdvance, KillPoint::AfterAnswer})
        kill_and_restore({p, 2}, false, {});
}

TEST(KilledRun, AtRandomPointsOfAFastModeBook) {
    QString why;
    if (in_private_pid_namespace({"true"}, &why).isEmpty()) GTEST_SKIP() << why.toStdString();
    Book b;
    make_book(b, true);
    const char* given = std::getenv("GRIVO_GRAINE");
    const unsigned seed =
        given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::printf("[ seed ] GRIVO_GRAINE=%u\n", seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> motion(1, static_cast<int>(b.motions.size()) - 1);
    for (int i = 0; i < 2; ++i)
        kill_and_restore({KillPoint::AtMotion, motion(random)}, true, {"--mode-rapide", "1"});
}
