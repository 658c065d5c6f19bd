// grivo killed (SIGKILL, its own process id only) in the middle of a book on the simulated board
// (the compiled firmware, in real time), as a crash or a power cut of the desktop stops it: at
// each point of an advance of the plain run, and at random points of a book in the fast mode
// (the seed is printed; GRIVO_GRAINE sets it), where the board goes on alone with what it was
// streamed and stops after the command in progress once nothing has come for 1.5 s. Then the
// context it left restored by other grivo processes on the same board (which restarts when its
// port opens; the cardboard and the head stay where they are): without the answer about the
// cardboard the restore is refused before any stroke, with it the board's book is the whole
// book hole for hole in order.

#include "avr_board_process.h"
#include "book_plan.h"
#include "grivo_program.h"
#include "killed_program.h"
#include "set_files.h"
#include "window_with_machine.h"

#include "run/advance_record.h"
#include "window/startup_options.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr int kPort = 7;

// The speeds the motors start at (500 full steps a second, half steps on X): an advance of
// 150 motor steps takes 300 ms.
SetValues board_set() {
    SetValues s = run_set(kPort);
    s["VitesseX"] = "1000";
    s["VitesseY"] = "2000";
    return s;
}

ProgramRun restore(const QString& folder, AvrBoardProcess& board, std::optional<long> position) {
    const QString sav = QDir(folder).filePath("Perfo_en_cours.sav");
    QStringList args{"--dossier", folder, "--restituer", sav, "--perforer", "--quitter"};
    if (position) args << "--position-carton" << QString::number(*position);
    QTemporaryDir tmp;
    return run_grivo_alone(args, tmp.path(), board.folder());
}

void kill_and_restore(const Kill& k, const QByteArray& sideFile) {
    SCOPED_TRACE(kill_name(k).toStdString());
    KilledBook b;
    make_killed_book(b, board_set(), tune_file(short_tune()), sideFile);
    const QDir d(b.folder.path());
    AvrBoardProcess board;
    ASSERT_TRUE(board.start({}, kPort)) << board.error().toStdString();
    RunExchange atKill, after;
    QString why;
    QTemporaryDir tmp;
    ASSERT_TRUE(kill_run(board,
                         {"--dossier", d.path(), "--parametres", d.filePath("Orgue.set"), "--midi",
                          d.filePath("morceau.mid"), "--perforer"},
                         tmp.path(), k, b.motions, atKill, after, why))
        << why.toStdString();
    const QStringList holes1 = board.holes();
    const long physical = kKilledDebutY + after.yAnswered / kKilledNbpasY;
    const QString sav = d.filePath("Perfo_en_cours.sav");
    const std::optional<std::pair<long, long>> record = recorded_advance(sav);
    std::printf(
        "[ kill ] %s: %lld motion frames sent, %lld answered, %lld holes, cardboard at "
        "step %ld, context at step %ld, advance recorded: %s\n",
        kill_name(k).toUtf8().constData(), static_cast<long long>(atKill.motionsSent),
        static_cast<long long>(after.letters.size()), static_cast<long long>(holes1.size()),
        physical, context_step(sav),
        record
            ? QStringLiteral("%1 to %2").arg(record->first).arg(record->second).toUtf8().constData()
            : "none");
    if (k.point == KillPoint::DuringAdvance) {
        ASSERT_TRUE(record) << "an advance in flight is recorded";
    }
    const long resumed = record ? physical : context_step(sav);
    if (record) {
        EXPECT_TRUE(physical == record->first || physical == record->second);
        // Without the answer: refused, nothing moves (the board restarts when the port opens).
        const qsizetype before = board.frames().size();
        const ProgramRun without = restore(d.path(), board, std::nullopt);
        EXPECT_EQ(without.status, kStatutRefus) << without.out.toStdString();
        EXPECT_TRUE(without.out.contains(
            QString::fromStdString(run::question_coupure(record->first, record->second))))
            << without.out.toStdString();
        for (const QString& f : board.frames().mid(before))
            EXPECT_FALSE(is_motion_frame(f)) << f.toStdString();
        EXPECT_EQ(board.holes(), holes1);
    } else {
        EXPECT_EQ(context_step(sav), physical) << "the context says where the cardboard is";
    }
    const ProgramRun with = restore(d.path(), board, physical);
    const QStringList all = board.holes();
    std::printf("[ book ] with the answer: %s\n",
                book_difference(b.whole, all).toUtf8().constData());
    EXPECT_EQ(with.status, kStatutTermine) << with.out.toStdString();
    EXPECT_EQ(two_runs_make_the_book(b.whole, holes1, all.mid(holes1.size()), killed_y_of(resumed)),
              "");
}

} // namespace

TEST(BoardKilledRun, AtEachPointOfAnAdvance) {
    QString why;
    if (in_private_pid_namespace({"true"}, &why).isEmpty()) GTEST_SKIP() << why.toStdString();
    for (const KillPoint p :
         {KillPoint::BeforeAdvance, KillPoint::DuringAdvance, KillPoint::AfterAnswer})
        kill_and_restore({p, 2}, {});
}

TEST(BoardKilledRun, AtRandomPointsOfAFastModeBook) {
    QString why;
    if (in_private_pid_namespace({"true"}, &why).isEmpty()) GTEST_SKIP() << why.toStdString();
    KilledBook b;
    make_killed_book(b, board_set(), tune_file(short_tune()));
    const char* given = std::getenv("GRIVO_GRAINE");
    const unsigned seed =
        given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::printf("[ seed ] GRIVO_GRAINE=%u\n", seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> motion(1, static_cast<int>(b.motions.size()) - 1);
    for (int i = 0; i < 2; ++i)
        kill_and_restore({KillPoint::AtMotion, motion(random)}, kFastModeSide);
}
