// Run control in process: the delayed start (at once, at a time past, after a run, refused
// answers), the refused starts (bounds), the displays that follow the counters and
// FinModifiee.

#include "app/clock.h"
#include "book_plan.h"
#include "window_with_machine.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

// Counted in seconds since midnight, 14 * 3600 + 30 * 60 = 52200, so a test moves the time on by
// plain addition.
constexpr int kNow = 14 * 3600 + 30 * 60; // 14:30:00

// Gives each test a window with its settings loaded, a short tune open and a clock the test sets
// itself, so no result depends on the real time of day. A failed ASSERT in SetUp makes GoogleTest
// skip the test body.
class RunControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
        ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
        // The lambda captures this and reads the member at each call, so assigning to now in a
        // test changes the time at once.
        w.f->runControl->horloge = [this] { return now; };
    }
    void perfoRetard(std::optional<QString> answer) {
        // The answer must be queued before the trigger, because the dialog is asked and answered
        // while trigger() runs. An empty optional plays the operator cancelling the dialog.
        w.dialogs.inputAnswers.push_back(std::move(answer));
        w.f->menus->perfo_retard->trigger();
    }

    WindowWithMachine w;
    int now = kNow;
};

} // namespace

TEST_F(RunControlTest, DelayedStartWithTheDefaultAnswerStartsAtOnce) {
    // The watch has to exist before the request: with this answer the whole run takes place inside
    // perfoRetard.
    RunWatch watch(*w.f);
    // An answer equal to the clock does not wait for a tick, unlike the earlier time 14:00 in the
    // next test.
    perfoRetard(QStringLiteral("14:30:00"));
    EXPECT_EQ(w.dialogs.questions.last(),
              "Heure de démarrage de la perforation :\r\n\n(Format : hh:mn)");
    EXPECT_TRUE(watch.service.contains("Début perforation différé à : 14:30:00"));
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_FALSE(w.f->Timer2->isActive());
}

TEST_F(RunControlTest, DelayedStartAtATimePastStartsAtTheNextTickAlsoAfterARun) {
    RunWatch watch(*w.f);
    perfoRetard(QStringLiteral("14:00"));
    EXPECT_EQ(w.f->Frame3->Label_defautP->text(), "Début perforation différé à : 14:00:00");
    EXPECT_FALSE(w.f->Frame3->Command11->isEnabled());
    EXPECT_TRUE(w.f->Timer2->isActive());
    EXPECT_EQ(w.f->Timer2->interval(), 30000);
    EXPECT_EQ(watch.started, 0);
    // The tick is called by hand instead of waiting out the 30 s interval, and the run is over
    // when it returns.
    w.f->runControl->Timer2_Timer();
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_FALSE(w.f->Timer2->isActive()) << "the run stops the timer";

    // After a run, a delayed start asked for the next book starts it too ("Perforer" is
    // disabled meanwhile: a start that never came would be a promise broken).
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    // 15:10 is 54600 s. The tick at 52200 must leave the run waiting; the one at 52200 + 3600 =
    // 55800 must start it.
    perfoRetard(QStringLiteral("15:10"));
    EXPECT_FALSE(w.f->Frame3->Command11->isEnabled());
    w.f->runControl->Timer2_Timer();
    EXPECT_EQ(watch.started, 1) << "not before its time";
    now = kNow + 3600;
    w.f->runControl->Timer2_Timer();
    EXPECT_EQ(watch.started, 2);
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée", "1 Perforation terminée"}));
    EXPECT_FALSE(w.f->Timer2->isActive());
}

TEST_F(RunControlTest, DelayedStartRefusedAnswersStartNothing) {
    struct Case {
        std::optional<QString> answer;
        const char* message;
    };
    // One cancelled dialog, one hour out of range and one text that is no time. The last two are
    // quoted back in the message.
    const Case cases[] = {
        {std::nullopt, "Perforation différée annulée : aucune heure de démarrage"},
        {QStringLiteral("25:00"),
         "Heure de démarrage non valide : « 25:00 » (format attendu hh:mn)"},
        {QStringLiteral("midi"), "Heure de démarrage non valide : « midi » (format attendu hh:mn)"},
    };
    for (const Case& c : cases) {
        perfoRetard(c.answer);
        EXPECT_EQ(w.f->Frame3->Label_defautP->text(), c.message);
        EXPECT_TRUE(w.f->Frame3->Command11->isEnabled()) << "as it was";
        EXPECT_FALSE(w.f->Timer2->isActive());
        EXPECT_FALSE(w.f->v.PerforationEnCours);
    }
}

TEST_F(RunControlTest, BoundsThatCannotBePunchedAreRefused) {
    struct Case {
        const char *deb_mn, *deb_sec, *fin_mn, *fin_sec;
        const char* message;
    };
    // In turn: a start (1 s) after the end (0 s), an end at 60 s beyond the short tune, and a
    // start that is not a number.
    const Case cases[] = {
        {"0", "1", "0", "0", "Erreur de définition des bornes de perforation"},
        {"0", "0", "1", "0", "Borne de fin au-delà de la durée du morceau"},
        {"0", "x", "0", "1",
         "Bornes de perforation : les secondes de début (« x ») doivent être un nombre entier "
         "positif ou nul"},
    };
    for (const Case& c : cases) {
        PerforationPanel& f3 = *w.f->Frame3;
        f3.Deb_perf_mn->setText(c.deb_mn);
        f3.Deb_perf_sec->setText(c.deb_sec);
        f3.Fin_perf_mn->setText(c.fin_mn);
        f3.Fin_perf_sec->setText(c.fin_sec);
        // Taken anew on each pass, since the window is shared and its frames add up from case to
        // case.
        const int sent = static_cast<int>(w.frames().size());
        RunWatch watch(*w.f);
        w.perforer();
        EXPECT_EQ(f3.Label_defautP->text(), c.message);
        EXPECT_EQ(watch.ended, QStringList({QStringLiteral("0 ") + c.message}));
        EXPECT_TRUE(f3.Command11->isEnabled());
        EXPECT_FALSE(f3.Command12->isEnabled());
        EXPECT_TRUE(f3.Avance->isEnabled());
        EXPECT_EQ(w.framesSince(sent), QStringList({"ZGxxxxx"})) << "the end sequence only";
        EXPECT_FALSE(w.f->v.PerforationEnCours);
    }
}

TEST_F(RunControlTest, ARunThatPunchedNothingIsNeverTerminee) {
    // The end bound edited to 0 s: the first hole lies beyond it.
    w.f->Frame3->Fin_perf_sec->setText("1");
    // QLineEdit signals a change only when the text differs, so passing through 1 guarantees an
    // edit even if the field already showed 0.
    w.f->Frame3->Fin_perf_sec->setText("0");
    ASSERT_TRUE(w.f->v.FinModifiee);
    RunWatch watch(*w.f);
    w.perforer();
    // Equal bounds, 0 s to 0 s, are not refused: the run does start, then ends with the flag 0
    // because no hole was punched.
    EXPECT_EQ(watch.started, 1);
    EXPECT_EQ(watch.ended,
              QStringList({"0 Aucun trou perforé : rien à perforer entre les bornes"}));
    EXPECT_FALSE(watch.service.contains("Perforation terminée"));
    EXPECT_NE(w.f->axe->Label_defaut->text(), "Perforation terminée");
    EXPECT_TRUE(w.holes().isEmpty());
}

TEST_F(RunControlTest, DisplaysFollowTheCountersAndTheEndBoundEdits) {
    EXPECT_FALSE(w.f->v.FinModifiee) << "the bounds written by the conversion are no edit";
    w.f->Frame3->Fin_perf_sec->setText("1");
    EXPECT_TRUE(w.f->v.FinModifiee);
    w.f->Frame3->Fin_perf_sec->setText("0");
    w.perforer(); // the end bound edited to 0 s: a run that punches nothing, from step 0
    ControlePanel& f6 = *w.f->Frame3->Frame6;
    EXPECT_EQ(f6.compteurXY[0]->text(), w.f->axe->LabelX->text());
    EXPECT_EQ(f6.compteurXY[1]->text(), w.f->axe->LabelY->text());

    // Default settings: 0.83 mm a punch step, 13.833 ms a step, a punch of 3 steps, the run
    // started at step 0: LabelY 100 is y = 103, 1,424.8 ms and 85 mm.
    w.f->axe->LabelY->setText("100");
    EXPECT_EQ(f6.compteurXY[1]->text(), "100");
    EXPECT_EQ(f6.compteurXY[2]->text(), "0 mn 01 s");
    // The length counts the punch's own 3 steps: 103 * 0.83 = 85.49 mm, shown as 0.085 m, where
    // 100 steps alone would give 0.083 m.
    EXPECT_EQ(f6.Long_perforee->text(), "0.085 m");
    w.f->axe->LabelX->setText("-12");
    EXPECT_EQ(f6.compteurXY[0]->text(), "-12");

    // Opening a file writes new bounds and lowers the flag, so an edit made for one book does not
    // carry over to the next.
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    EXPECT_FALSE(w.f->v.FinModifiee);
}
