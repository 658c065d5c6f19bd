#pragma once
// A grivo process killed (SIGKILL, its own process id only) in the middle of a book on
// grivo-sim, then the context it left restored by another grivo process on a simulator of its
// own standing where the first left the cardboard, without and with the operator's answer
// about the cardboard (--position-carton): the physical book (the first simulator's holes, then
// the second's shifted by where the cardboard stood) is the whole book hole for hole in order,
// or the restore is refused before any stroke. On the real clock: the first simulator runs in
// real time so that an advance takes long enough to be killed in.

#include "book_plan.h"
#include "grivo_program.h"
#include "killed_program.h"
#include "set_files.h"
#include "sim_process.h"
#include "window_with_machine.h"

#include "run/advance_record.h"
#include "window/startup_options.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace grivo::test {

// Slow enough to be killed in: a stroke of about 160 ms, an advance of 3 ms a motor step.
inline SetValues slow_set() {
    SetValues s = run_set(WindowWithMachine::kPort);
    s["TempoZ"] = "150";
    s["VitesseY"] = "3000";
    return s;
}

// The context of the killed run restored by another grivo on a simulator of its own (answering
// at once), in a copy of the program folder; `position` answers the question about the
// cardboard.
struct SimRestore {
    ProgramRun run;
    QStringList holes;   // the second simulator's
    QStringList motions; // the motion frames it received
    long resumedAt = -1; // the step the restore resumed at
};
inline SimRestore restore_on_sim(const KilledBook& b, const QString& copy,
                                 const QStringList& simOptions, std::optional<long> position) {
    SimRestore r;
    EXPECT_TRUE(copy_files(b.folder.path(), copy));
    SimProcess sim;
    EXPECT_TRUE(sim.start(simOptions + QStringList{"--vitesse", "0"}, WindowWithMachine::kPort))
        << sim.error().toStdString();
    const QString sav = QDir(copy).filePath("Perfo_en_cours.sav");
    r.resumedAt = position.value_or(context_step(sav));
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

// One kill and its two restores, every check made; what each case gave is printed.
inline void kill_and_restore_on_sim(const Kill& k, const QByteArray& sideFile,
                                    const QStringList& simOptions) {
    SCOPED_TRACE(kill_name(k).toStdString());
    KilledBook b;
    make_killed_book(b, slow_set(), tune_file(short_tune()), sideFile);
    const QDir d(b.folder.path());
    RunExchange atKill, after;
    QString why;
    QTemporaryDir tmp;
    SimProcess first;
    ASSERT_TRUE(first.start(simOptions + QStringList{"--vitesse", "1"}, WindowWithMachine::kPort))
        << first.error().toStdString();
    ASSERT_TRUE(kill_run(first,
                         {"--dossier", d.path(), "--parametres", d.filePath("Orgue.set"), "--midi",
                          d.filePath("morceau.mid"), "--perforer"},
                         tmp.path(), k, b.motions, atKill, after, why))
        << why.toStdString();
    first.stop();
    const QStringList holes1 = first.holes();
    const long y1 = after.yAnswered;
    const long physical = kKilledDebutY + y1 / kKilledNbpasY; // where the cardboard stands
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
    // Killed before the book's first context (during its first origin search): there is nothing
    // to restore, and the cardboard must not have moved nor a hole been punched, since the book
    // starts again from its beginning.
    if (!QFileInfo::exists(sav)) {
        EXPECT_EQ(y1, 0) << "the cardboard moved before the book had a context";
        EXPECT_TRUE(holes1.isEmpty()) << holes1.join(' ').toStdString();
        EXPECT_FALSE(record);
        return;
    }
    if (record) {
        EXPECT_TRUE(physical == record->first || physical == record->second)
            << "the cardboard stands at one of the steps the record names";
        EXPECT_EQ(context_step(sav), record->first);
    } else {
        EXPECT_EQ(context_step(sav), physical) << "the context says where the cardboard is";
    }

    // Without the answer: refused before any stroke when an advance was in flight.
    const SimRestore without = restore_on_sim(b, d.filePath("sans"), simOptions, std::nullopt);
    if (record) {
        EXPECT_EQ(without.run.status, kStatutRefus) << without.run.out.toStdString();
        EXPECT_TRUE(without.run.out.contains(
            QString::fromStdString(run::question_coupure(record->first, record->second))))
            << without.run.out.toStdString();
        EXPECT_TRUE(without.motions.isEmpty()) << without.motions.join(' ').toStdString();
    } else {
        EXPECT_EQ(without.run.status, kStatutTermine) << without.run.out.toStdString();
        EXPECT_EQ(two_runs_make_the_book(b.whole, holes1, shifted(without.holes, y1),
                                         killed_y_of(without.resumedAt)),
                  "");
    }
    // With the answer: the whole book.
    const SimRestore with = restore_on_sim(b, d.filePath("avec"), simOptions, physical);
    std::printf("[ book ] without the answer: %s; with it: %s\n",
                book_difference(b.whole, holes1 + shifted(without.holes, y1)).toUtf8().constData(),
                book_difference(b.whole, holes1 + shifted(with.holes, y1)).toUtf8().constData());
    EXPECT_EQ(with.run.status, kStatutTermine) << with.run.out.toStdString();
    if (!record) {
        EXPECT_TRUE(with.run.out.contains(QString(run::kPositionCartonIgnoree)))
            << with.run.out.toStdString();
    }
    EXPECT_EQ(two_runs_make_the_book(b.whole, holes1, shifted(with.holes, y1),
                                     killed_y_of(with.resumedAt)),
              "");
}

} // namespace grivo::test
