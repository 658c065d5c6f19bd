// The warning before punching, on a whole window and the machine in process (virtual clock):
// "Perforer" on a book with defects asks first and "Non" sends nothing; a book without asks
// nothing; a delayed start asks when it is chosen, never when it starts; a sequence asks once,
// its later files noting their counts in the journal; a restored book asks too; the page shows
// the counts, and follows an arrangement and its undo; with nobody to answer the run goes on and
// the counts are told.

#include "book_plan.h"
#include "window_with_machine.h"

#include "app/message_journal.h"
#include "run/run_control.h"
#include "score/book_view.h"
#include "score/tune_choices.h"
#include "window/startup_options.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

// The same sentence as kConstat followed by "Perforer quand même ?". Both constants hold the
// counts of flawed_tune: the 61 gives the note out of range, the repeated 60 the merged one.
const QString kQuestion = "Le carton comporte 1 note hors gamme, 1 note fusionnée, 0 ponts trop "
                          "fins. Perforer quand même ?";
// The counts without the question, as expected in the tooltip of the page and in the journal.
const QString kConstat =
    "Le carton comporte 1 note hors gamme, 1 note fusionnée, 0 ponts trop fins.";

// short_tune with a note no track plays (61) and the same note struck twice too close (60).
std::vector<TuneNote> flawed_tune() {
    // short_tune has no defect, so the notes added here account for every count. The two 60s stand
    // at 1600 and 1640, only 40 apart.
    std::vector<TuneNote> notes = short_tune();
    notes.push_back({1500, 30, 61});
    notes.push_back({1600, 40, 60});
    notes.push_back({1640, 40, 60});
    return notes;
}

// Compares whole entries, not parts of them: a journal holding kQuestion would not pass for one
// holding kConstat.
bool journal_has(const Form1& f, const QString& text) {
    for (const JournalEntry& e : f.journal->entries())
        if (e.text == text.toStdString()) return true;
    return false;
}

// Each test gets its own window with the set already loaded, so the recorded warnings, questions
// and journal start afresh.
class PunchWarningTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort))); }
    WindowWithMachine w;
};

} // namespace

TEST_F(PunchWarningTest, NonSendsNothingOuiPunchesTheBook) {
    ASSERT_TRUE(w.openMidi(tune_file(flawed_tune())));
    // Taken before any run, as the reference for the holes at the end.
    const score::PunchList plan = w.f->scoreImport->valeurs.PunchList;
    RunWatch watch(*w.f);
    // Loading the set has already sent frames; counting them here leaves only what "Perforer"
    // sends to be checked.
    const int upload = static_cast<int>(w.frames().size());
    w.dialogs.warningAnswers = {false};
    w.perforer();
    EXPECT_EQ(w.dialogs.warnings, QStringList{kQuestion});
    EXPECT_EQ(watch.started, 0);
    EXPECT_EQ(w.framesSince(upload), QStringList{}) << "nothing reached the machine";
    EXPECT_TRUE(w.f->Frame3->Command11->isEnabled()) << "the book is still there to punch";

    w.dialogs.warningAnswers = {true};
    w.perforer();
    // The recorded warnings add up over the test: one from the refused press, one from this one.
    EXPECT_EQ(w.dialogs.warnings, QStringList({kQuestion, kQuestion}));
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(w.holes(), whole_book(plan));
}

TEST_F(PunchWarningTest, ABookWithoutDefectsAsksNothingAndThePageShowsTheCounts) {
    ASSERT_TRUE(w.openMidi(tune_file(flawed_tune())));
    EXPECT_EQ(w.f->Frame3->Verifications_carton->text(), "À vérifier : 1 hors gamme, 1 fusionnée");
    EXPECT_EQ(w.f->Frame3->Verifications_carton->toolTip(), kConstat);

    // Opening a second tune replaces the counts of the first, so the label must become empty
    // again.
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    EXPECT_EQ(w.f->Frame3->Verifications_carton->text(), "");
    RunWatch watch(*w.f);
    w.perforer();
    EXPECT_EQ(w.dialogs.warnings, QStringList{});
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
}

TEST_F(PunchWarningTest, AnArrangementChangesWhatThePageAndTheQuestionSay) {
    ASSERT_TRUE(w.openMidi(tune_file(flawed_tune())));
    // The repeat of 60 separated, the 61 folded: what is left, the page and the box say it.
    score::ConversionChoices c = w.f->tuneChoices->actuels();
    score::Arrangement& a = c.arrangement;
    // The minimum bridge and key width come from the instrument, so the arrangement works with its
    // limits instead of arbitrary ones.
    const score::Arrangement values = w.f->tuneChoices->valeursInstrument();
    a.separer = a.replier = true;
    a.pont_min_mm = values.pont_min_mm;
    a.largeur_touche_mm = values.largeur_touche_mm;
    ASSERT_EQ(w.f->tuneChoices->appliquer(c), QString());
    const QString left = "Le carton comporte 0 notes hors gamme, 1 note fusionnée (dont 1 "
                         "inséparable), 0 ponts trop fins.";
    // The label leaves out the counts that are zero and the "inséparable" detail; the tooltip
    // keeps the full sentence.
    EXPECT_EQ(w.f->Frame3->Verifications_carton->text(), "À vérifier : 1 fusionnée");
    EXPECT_EQ(w.f->Frame3->Verifications_carton->toolTip(), left);
    // Refused, so that no run comes between the arrangement and its undo below.
    w.dialogs.warningAnswers = {false};
    w.perforer();
    EXPECT_EQ(w.dialogs.warnings, QStringList{left + " Perforer quand même ?"});

    // Taken back: the counts of the tune as read.
    ASSERT_TRUE(w.f->Apercu_carton->annuler());
    EXPECT_EQ(w.f->Frame3->Verifications_carton->text(), "À vérifier : 1 hors gamme, 1 fusionnée");
    EXPECT_EQ(w.f->Frame3->Verifications_carton->toolTip(), kConstat);
}

TEST_F(PunchWarningTest, ADelayedStartAsksWhenChosenNeverWhenItStarts) {
    ASSERT_TRUE(w.openMidi(tune_file(flawed_tune())));
    // The clock is fixed at 14:30, or 52200 s. The 14:00 given further down, 50400 s, is already
    // past, so a single tick is enough to start the run.
    w.f->runControl->horloge = [] { return 14 * 3600 + 30 * 60; };
    RunWatch watch(*w.f);
    w.dialogs.warningAnswers = {false};
    w.f->menus->perfo_retard->trigger();
    EXPECT_EQ(w.dialogs.warnings, QStringList{kQuestion});
    EXPECT_EQ(w.dialogs.questions, QStringList{}) << "no time asked";
    EXPECT_FALSE(w.f->Timer2->isActive());
    EXPECT_TRUE(w.f->Frame3->Command11->isEnabled());

    w.dialogs.warningAnswers = {true};
    // The time is asked only once the warning has been accepted, so this answer was not needed for
    // the first try.
    w.dialogs.inputAnswers = {QStringLiteral("14:00")};
    w.f->menus->perfo_retard->trigger();
    ASSERT_TRUE(w.f->Timer2->isActive());
    EXPECT_EQ(watch.started, 0);
    // The tick is called by hand instead of waiting for the timer; the run it starts is over when
    // the call returns.
    w.f->runControl->Timer2_Timer();
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(w.dialogs.warnings.size(), 2) << "the start itself asked nothing";
}

TEST_F(PunchWarningTest, ASequenceAsksForItsFirstBookTheNextNoteTheirCounts) {
    // One press punches both files. The clean book comes first, so no box opens, and the defects
    // of the second can only show in the journal.
    ASSERT_TRUE(w.openMidi({tune_file(short_tune()), tune_file(flawed_tune())}));
    RunWatch watch(*w.f);
    w.perforer();
    EXPECT_EQ(w.dialogs.warnings, QStringList{});
    EXPECT_EQ(watch.ended.size(), 2) << watch.ended.join(", ").toStdString();
    EXPECT_EQ(watch.ended.last(), "1 Perforation terminée");
    EXPECT_TRUE(journal_has(*w.f, kConstat));

    // A second window, because the journal of the first already holds kConstat and would spoil the
    // count below.
    WindowWithMachine v;
    ASSERT_TRUE(v.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(v.openMidi({tune_file(flawed_tune()), tune_file(flawed_tune())}));
    RunWatch both(*v.f);
    v.perforer();
    EXPECT_EQ(v.dialogs.warnings, QStringList{kQuestion}) << "once, for the book started";
    EXPECT_EQ(both.ended.last(), "1 Perforation terminée");
    // Both books have the same counts, so a total of 2 would mean that the first was noted as well
    // as asked about.
    int noted = 0;
    for (const JournalEntry& e : v.f->journal->entries())
        noted += e.text == kConstat.toStdString();
    EXPECT_EQ(noted, 1) << "the second file's counts";
}

TEST_F(PunchWarningTest, ARestoredBookAsksToo) {
    // The scripted punch fault pauses the first run, which leaves the saved context that the
    // second window restores. Declared first, this window is destroyed last and outlives the one
    // that works in its folder.
    std::unique_ptr<WindowWithMachine> first =
        std::make_unique<WindowWithMachine>(instant_machine([] {
            sim::FaultScript f;
            f.c_poincon = 3;
            return f;
        }()));
    ASSERT_TRUE(first->loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(first->openMidi(tune_file(flawed_tune())));
    RunWatch watch1(*first->f);
    // Leaving from the pause is what lets perforer() return with the book unfinished.
    watch1.onPause = [&](bool, const QString&) { first->quitLater(); };
    first->perforer();
    ASSERT_EQ(watch1.paused, 1);
    const QString folder = first->folder();
    const QString sav = first->path("Perfo_en_cours.sav");

    WindowWithMachine second(instant_machine(), folder);
    second.dialogs.openAnswers.push_back({sav});
    second.f->menus->Restitue_contexte->trigger();
    ASSERT_TRUE(second.f->Frame3->Command11->isEnabled())
        << second.f->Frame3->Label_defautP->text().toStdString();
    RunWatch watch2(*second.f);
    second.dialogs.warningAnswers = {false};
    second.perforer();
    // Only the second window's own warnings are looked at; the first window had its own dialogs.
    EXPECT_EQ(second.dialogs.warnings, QStringList{kQuestion});
    EXPECT_EQ(watch2.started, 0);
}

TEST_F(PunchWarningTest, NobodyToAnswerTheRunGoesOnAndTheCountsAreTold) {
    ASSERT_TRUE(w.openMidi(tune_file(flawed_tune())));
    const std::unique_ptr<UnattendedDialogs> nobody = dialogues_sans_personne(*w.f);
    w.f->setDialogs(nobody.get());
    RunWatch watch(*w.f);
    w.perforer();
    // The unattended dialogs are destroyed at the end of this body, before the fixture's window,
    // which must not be left pointing to them.
    w.f->setDialogs(&w.dialogs);
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_TRUE(journal_has(*w.f, kConstat));
    EXPECT_FALSE(journal_has(*w.f, kQuestion)) << "nobody is asked";
}
