// Whole runs in process against the machine model: the virtual book equals the plan, hole for
// hole, for the whole piece, for bounds that cut it, and in simulation mode (no punch frame).

#include "book_plan.h"
#include "window_with_machine.h"

#include "app/backgrounds.h"
#include "app/run_progress.h"
#include "run/punching_run.h"
#include "run/track_board.h"
#include "score/book_model.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

// Counts the entries whose characters 14 to 17 spell `kind`, so `kind` must be exactly four
// characters long, as "NOTE" or "PASY" are. The length test comes first: a shorter entry is passed
// over, where compare() would throw on one that ends before offset 14.
int count_kind(const score::PunchList& list, const char* kind) {
    int n = 0;
    for (const std::string& e : list.entries())
        n += e.size() >= 18 && e.compare(14, 4, kind) == 0;
    return n;
}

// Y counter at the start of a run for the default punch (3 mm): P = 3, P / 2 = 1.5 -> 2.
constexpr long kDebutY = 2;
// Motor steps of the cardboard for one step of the plan. A hole at step 5 is expected at Y (5 - 2)
// * 10 = 30.
constexpr int kNbpasY = 10;

} // namespace

TEST(Book, TheVirtualBookEqualsThePlan) {
    WindowWithMachine w;
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(tune50())));
    // A copy taken before the run, so that what the run does to the window's own list cannot
    // change what is expected.
    const score::PunchList plan = w.f->scoreImport->valeurs.PunchList;
    // The tune has intermediate stops, and bridges cut its long notes into rows of holes.
    EXPECT_GE(count_kind(plan, "PASY"), 8);
    EXPECT_GT(count_kind(plan, "NOTE"), static_cast<int>(tune50().size()));
    // Filled along with the expected holes: the place in the plan of each stroke's pass, from
    // which the gauge values are worked out below.
    std::vector<std::size_t> passes;
    const QStringList expected =
        expected_punches(plan, default_scale(), 0, 1 << 30, kDebutY, kNbpasY, &passes);
    // Keeps the comparisons below from succeeding on an empty or nearly empty book.
    ASSERT_GT(expected.size(), 80);

    // Frames already received while the set and the tune were loaded; the checks on the run's
    // frames start after them.
    const int upload = static_cast<int>(w.frames().size());
    RunWatch watch(*w.f);
    // The gauge at each stroke: the entries of the steps before this pass, none of its own.
    std::vector<int> gauge;
    // The gauge has to be read inside the signal, since after the run only its final value is
    // left.
    QObject::connect(w.f->progress, &RunProgress::holePunched, w.f.get(),
                     [&] { gauge.push_back(w.f->Frame3->gauge1->value()); });
    w.perforer();
    // A pass at entry 12 expects 11 on the gauge; entries 0 and 1 both expect 0, the first by the
    // special case that avoids -1.
    std::vector<int> gaugeExpected;
    for (std::size_t k : passes)
        gaugeExpected.push_back(k == 0 ? 0 : static_cast<int>(k) - 1);
    EXPECT_EQ(gauge, gaugeExpected);

    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(watch.paused, 0);
    EXPECT_EQ(w.holes(), expected) << "every hole in its pass, nothing more, nothing missing";
    EXPECT_EQ(w.f->v.nb_perforations, expected.size());

    const QStringList run = w.framesSince(upload);
    // Three opening frames and the closing one at least; this must stop the test first, since
    // last() may not be called on an empty list.
    ASSERT_GE(run.size(), 4);
    EXPECT_EQ(run.mid(0, 3), QStringList({"AGxxxxx", "ONxxxxx", "oRxxxxx"}))
        << "the group opened, the readiness query, the origin search (half steps)";
    EXPECT_EQ(run.last(), "ZGxxxxx");
    EXPECT_EQ(run.count("ZGxxxxx"), 1) << "no pause closed the group";
    // One punch frame for each planned hole: with the list of holes above, this also excludes a
    // stroke sent but not recorded by the model.
    EXPECT_EQ(run.count("CZxxxxx"), expected.size());
    EXPECT_EQ(w.machine().x(), w.f->axisPrimitives->valeurs.compteur_X)
        << "the head is where the counter says";

    EXPECT_EQ(w.f->Frame3->Label_defautP->text(), "Perforation terminée");
    EXPECT_EQ(w.f->axe->Label_defaut->text(), "Perforation terminée");
    EXPECT_EQ(w.f->Frame3->gauge1->value(), w.f->Frame3->gauge1->maximum());
    // The gauge counts entries of the plan, stops included, and not holes.
    EXPECT_EQ(w.f->Frame3->gauge1->maximum(), static_cast<int>(plan.size()));
    EXPECT_FALSE(w.f->Frame3->Command12->isEnabled());
    EXPECT_TRUE(w.f->Frame3->Avance->isEnabled());
    EXPECT_FALSE(w.f->Frame3->Command11->isEnabled()) << "until a file is opened again";
    // isHidden() looks at the label's own state; isVisible() would also be false whenever a parent
    // window is not shown.
    EXPECT_FALSE(w.f->form3()->nb_trou->isHidden());
    for (int j = 1; j <= 29; ++j) {
        EXPECT_EQ(background(w.f->Frame2->Note[j]), TrackBoard::couleur(score::TrackState::Libre))
            << j;
        EXPECT_TRUE(w.f->Frame2->Note[j]->toolTip().isEmpty()) << j;
    }
    // Still set after a normal end, so this flag alone does not tell that a run is going on.
    EXPECT_TRUE(w.f->v.PerforationEnCours);
}

// Bounds of 2 s and 5 s are typed into the panel, turned into steps by the test itself, and the
// holes compared with the part of the plan between them.
TEST(Book, BoundsCutThePiece) {
    WindowWithMachine w;
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(tune50())));
    const score::PunchList plan = w.f->scoreImport->valeurs.PunchList;
    PerforationPanel& f3 = *w.f->Frame3;
    f3.Deb_perf_mn->setText("0");
    f3.Deb_perf_sec->setText("2");
    f3.Fin_perf_mn->setText("0");
    f3.Fin_perf_sec->setText("5");
    EXPECT_TRUE(w.f->v.FinModifiee);

    // Milliseconds for one step. The start is rounded down and the end to the nearest: with 30 ms
    // a step, 2000 / 30 gives 66 and 5000 / 30 gives 167.
    const double duree = w.f->scoreImport->valeurs.duree_pas_ms;
    const long from = static_cast<long>(std::floor(2000 / duree));
    const long to = static_cast<long>(std::nearbyint(5000 / duree));
    const QStringList expected =
        expected_punches(plan, default_scale(), from, to, kDebutY, kNbpasY);
    // The bounds must leave a real piece of the book and, by the next check, really remove some of
    // it; otherwise the equality would prove nothing about them.
    ASSERT_GT(expected.size(), 20);
    ASSERT_LT(expected.size(),
              expected_punches(plan, default_scale(), 0, 1 << 30, kDebutY, kNbpasY).size());

    const int upload = static_cast<int>(w.frames().size());
    RunWatch watch(*w.f);
    w.perforer();
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(f3.Text7->text(), "2000");
    EXPECT_EQ(f3.Text8->text(), "5000") << "an edited end is a whole number of seconds";
    EXPECT_EQ(w.holes(), expected);
    // Past the end bound the list is still read, but nothing moves.
    const QStringList run = w.framesSince(upload);
    // If no punch was sent this is -1, and the next check then sees the whole run and fails as it
    // should.
    const qsizetype lastPunch = run.lastIndexOf("CZxxxxx");
    EXPECT_EQ(run.mid(lastPunch + 1), QStringList({"ZGxxxxx"}));
    // No motion frame follows the last punch, so the step shown can be beyond the one where the
    // cardboard stands.
    EXPECT_EQ(w.f->axe->LabelY->text(), QString::number(to)) << "the end step";
}

TEST(Book, SimulationModeMovesButSendsNoPunch) {
    WindowWithMachine w;
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    w.f->Frame3->Frame6->Text9->setText("5173");
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    // Stops here if the mode is not on, since the run would then punch and every check on the
    // frames would mislead.
    ASSERT_TRUE(w.f->v.ModeSimulation);
    const QStringList expected = expected_punches(w.f->scoreImport->valeurs.PunchList,
                                                  default_scale(), 0, 1 << 30, kDebutY, kNbpasY);
    const int upload = static_cast<int>(w.frames().size());
    RunWatch watch(*w.f);
    w.perforer();
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_TRUE(watch.service.contains("Perforation en cours - Mode simulation"));
    const QStringList run = w.framesSince(upload);
    // The filter is case-sensitive, so both spellings of the punch frame are counted.
    EXPECT_EQ(run.filter("CZ").size() + run.filter("cZ").size(), 0);
    // The advances still go out; without this check a run that did nothing would pass the two
    // around it.
    EXPECT_GT(run.filter("MY").size(), 2);
    EXPECT_TRUE(w.holes().isEmpty());
    EXPECT_EQ(w.f->v.nb_perforations, expected.size()) << "the holes are counted all the same";
}

TEST(Book, TheBookViewShowsWhatTheRunPunches) {
    WindowWithMachine w;
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(tune50())));
    // The view's picture of the book, made before the run from the plan alone.
    const score::BookGeometry& g = w.f->bookModel->geometrie();
    QStringList drawn;
    // Written as the model lists its holes, the X position of the track and then Y in motor steps,
    // so that the two lists compare as text.
    for (const score::Punch& p : g.punches)
        drawn << QString("%1 %2")
                     .arg(w.f->Frame2->Position[p.track]->text().toLong())
                     .arg((p.step - kDebutY) * kNbpasY);
    w.perforer();
    // The same holes as the machine punched, in the same order, each marked as punched.
    EXPECT_EQ(drawn, w.holes());
    EXPECT_EQ(w.f->bookModel->nbPerfores(), static_cast<long>(g.punches.size()));
    EXPECT_FALSE(w.f->bookModel->perforationEnCours());
}

// The model keeps its Y and its list of holes from one book to the next, while the window's counts
// start again; both are checked across two runs.
TEST(Book, TwoBooksOneAfterTheOtherInOneWindowAreBothExact) {
    WindowWithMachine w;
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(tune50())));
    const QStringList first = expected_punches(w.f->scoreImport->valeurs.PunchList, default_scale(),
                                               0, 1 << 30, kDebutY, kNbpasY);
    RunWatch watch(*w.f);
    w.perforer();
    // Fatal, because the final comparison is built on the first book being exact.
    ASSERT_EQ(w.holes(), first);
    EXPECT_EQ(w.f->v.nb_perforations, first.size());

    // The second book starts where the first one left the cardboard.
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    const long y0 = w.machine().y();
    // The plan's holes are computed from Y 0 and then moved by y0: with y0 at 4000, a hole planned
    // at 30 is expected at 4030.
    const QStringList second =
        shifted(expected_punches(w.f->scoreImport->valeurs.PunchList, default_scale(), 0, 1 << 30,
                                 kDebutY, kNbpasY),
                y0);
    w.perforer();
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée", "1 Perforation terminée"}));
    EXPECT_EQ(w.holes(), first + second);
    EXPECT_EQ(w.f->v.nb_perforations, second.size()) << "the count starts again with the book";
    EXPECT_EQ(w.f->Frame3->gauge1->value(), w.f->Frame3->gauge1->maximum());
    // The range follows the second plan, not the sum of the two.
    EXPECT_EQ(w.f->Frame3->gauge1->maximum(),
              static_cast<int>(w.f->scoreImport->valeurs.PunchList.size()));
    EXPECT_EQ(w.machine().x(), w.f->axisPrimitives->valeurs.compteur_X);
    EXPECT_EQ(watch.paused, 0);
}

// Compares the whole sequence of frames in order, so a move added, lost or sent in another order
// fails here even when the holes come out right.
TEST(Book, TheFramesOfAShortTuneAreThoseOfItsPasses) {
    WindowWithMachine w;
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    const score::PunchList plan = w.f->scoreImport->valeurs.PunchList;
    const int upload = static_cast<int>(w.frames().size());
    w.perforer();
    // The origin search leaves the head at Text_origineX (220).
    EXPECT_EQ(w.framesSince(upload),
              expected_run_frames(plan, default_scale(), kDebutY, kNbpasY, 220))
        << w.framesSince(upload).join(' ').toStdString();
}
