// Pauses, resumes and sequences in process against the machine model: "Pause" then
// "Continuer", a fault then the context restored in a new window and punched on (the holes of
// the two runs together are exactly the book's), and a sequence of three files.

#include "book_plan.h"
#include "window_with_machine.h"

#include "app/backgrounds.h"
#include "run/context_file.h"
#include "run/run_state_keeper.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr long kDebutY = 2;
constexpr int kNbpasY = 10;

// The holes of the whole book in the order punched.
} // namespace

TEST(Pause, ThenContinuerRealignsAndPunchesTheHoleAgain) {
    WindowWithMachine w;
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    const score::PunchList plan = w.f->scoreImport->valeurs.PunchList;
    const int upload = static_cast<int>(w.frames().size());
    RunWatch watch(*w.f);
    int holes = 0;
    QObject::connect(w.f->progress, &RunProgress::holePunched, w.f.get(), [&] {
        if (++holes == 2) w.clickLater(w.f->Frame3->Command12); // "Pause"
    });
    QString service, caption;
    bool menus = false, counter = false;
    watch.onPause = [&](bool fault, const QString&) {
        EXPECT_FALSE(fault);
        service = w.f->Frame3->Label_defautP->text();
        caption = w.f->Frame3->Command12->text();
        menus = w.f->menus->fenetre_moteurs->isEnabled() && w.f->menus->fenetre_notes->isEnabled();
        counter = !w.f->form3()->nb_trou->isHidden();
    };
    watch.continueAtEachPause();
    w.perforer();

    EXPECT_EQ(service, "Contexte sauvegardé - Cliquer Continuer pour reprendre");
    EXPECT_EQ(caption, "Continuer");
    EXPECT_TRUE(menus);
    EXPECT_TRUE(counter);
    EXPECT_EQ(watch.paused, 1);
    EXPECT_EQ(watch.resumed, 1);
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_TRUE(QFile::exists(w.path("Perfo_en_cours.sav")));
    // The pause is noticed after the next hole (the third, at 125); after "Continuer" the
    // head goes to the origin and back, and that hole is punched again.
    const QStringList run = w.framesSince(upload);
    const qsizetype at = run.indexOf("ZGxxxxx");
    ASSERT_GT(at, 0) << run.join(' ').toStdString();
    EXPECT_EQ(run.mid(at - 2, 8), QStringList({"mx00016", "CZxxxxx", "ZGxxxxx", "ONxxxxx",
                                               "AGxxxxx", "oRxxxxx", "mx00095", "CZxxxxx"}))
        << run.join(' ').toStdString();
    QStringList expected = whole_book(plan);
    expected.insert(3, expected[2]); // the third hole, again after "Continuer"
    EXPECT_EQ(w.holes(), expected);
}

TEST(Pause, NoOtherFileCanBeOpenedUnderAPausedRun) {
    WindowWithMachine w;
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    RunWatch watch(*w.f);
    QObject::connect(w.f->progress, &RunProgress::holePunched, w.f.get(), [&] {
        if (watch.paused == 0) w.clickLater(w.f->Frame3->Command12); // "Pause"
    });
    bool openable = true;
    watch.inPauseLoop = [&] {
        // The operator goes back to the page "Perforation" during the pause, then goes on.
        w.f->menus->fenetre_perforation->trigger();
        openable = w.f->menus->Ouvre_midi->isEnabled();
        w.f->Frame3->Command12->click(); // "Continuer"
    };
    w.perforer();
    EXPECT_FALSE(openable) << "a new plan would replace the one being punched";
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    // Once the run is over, the page gives the entry back.
    w.f->menus->fenetre_perforation->trigger();
    EXPECT_TRUE(w.f->menus->Ouvre_midi->isEnabled());
}

TEST(Restore, AFaultThenTheContextInANewWindowPunchesTheRestOfTheBook) {
    std::unique_ptr<WindowWithMachine> first =
        std::make_unique<WindowWithMachine>(instant_machine([] {
            sim::FaultScript f;
            f.c_poincon = 70; // a cycle error well inside the book
            return f;
        }()));
    ASSERT_TRUE(first->loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(first->openMidi(tune_file(tune50())));
    const score::PunchList plan = first->f->scoreImport->valeurs.PunchList;
    RunWatch watch1(*first->f);
    watch1.onPause = [&](bool, const QString&) { first->quitLater(); }; // the operator leaves
    first->perforer();
    ASSERT_EQ(watch1.paused, 1);
    ASSERT_EQ(watch1.ended, QStringList({"0 Perforation interrompue"}));
    const QStringList holes1 = first->holes();
    const long y1 = first->machine().y();
    const QString folder = first->folder();
    const QString sav = first->path("Perfo_en_cours.sav");
    const run::ContextRead saved = run::lecture_contexte(file_bytes(sav).toStdString(), 29);
    ASSERT_TRUE(saved.ok) << saved.message;
    int held = 0;
    for (const score::Track& t : saved.context.pistes)
        held += t.etat == score::TrackState::Tenue;
    ASSERT_GT(held, 0) << "a note was held when the book stopped";

    // A new window on the same program folder, on a machine of its own: the cardboard stands
    // where the first one left it.
    auto second = std::make_unique<WindowWithMachine>(instant_machine(), folder);
    second->dialogs.openAnswers.push_back({sav});
    second->f->menus->Restitue_contexte->trigger();
    Form1& f = *second->f;
    ASSERT_TRUE(f.SComm1->isOpen()) << "the restore loads Orgue.set, which connects";
    EXPECT_TRUE(f.v.RestitutionEnCours);
    EXPECT_TRUE(f.runState->avanceSuspendue());
    EXPECT_EQ(f.v.fichier_param, "Orgue.set");
    EXPECT_EQ(f.v.nb_perforations, saved.context.nb_perforations);
    ASSERT_TRUE(f.Frame3->Command11->isEnabled());
    const double step = std::stod(saved.context.position_y);
    const double duree = f.scoreImport->valeurs.duree_pas_ms;
    EXPECT_EQ(f.Frame3->Text7->text(), QString::number(static_cast<long long>(duree * step)));
    const int seconds = static_cast<int>(duree * step / 1000);
    EXPECT_EQ(f.Frame3->Deb_perf_sec->text().toInt(), seconds % 60);
    EXPECT_EQ(f.Frame3->Deb_perf_mn->text().toInt(), seconds / 60);
    for (int j = 1; j <= 29; ++j) {
        const score::Track& t = saved.context.pistes[static_cast<std::size_t>(j - 1)];
        const score::TrackState shown =
            t.etat == score::TrackState::Ndef ? score::TrackState::Libre : t.etat;
        EXPECT_EQ(background(f.Frame2->Note[j]), TrackBoard::couleur(shown)) << j;
        EXPECT_EQ(f.Frame2->Note[j]->toolTip().toStdString(), t.fin_note) << j;
    }

    RunWatch watch2(f);
    second->perforer();
    EXPECT_EQ(watch2.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_FALSE(f.v.RestitutionEnCours) << "lowered when the resumed run ends";
    // The first run punched the book up to the failed cycle; the resumed run punches from the
    // saved step on (that step again whole), in the passes a run from that step makes.
    const QStringList whole = whole_book(plan);
    EXPECT_EQ(holes1, whole.mid(0, holes1.size()));
    EXPECT_EQ(holes1.size(), 69) << "strokes 1 to 69; the 70th failed";
    EXPECT_EQ(shifted(second->holes(), y1),
              expected_punches_from(plan, default_scale(), static_cast<long>(step), 1 << 30,
                                    kDebutY, kNbpasY))
        << "the two runs together make the book";
    EXPECT_GT(second->holes().size(), 20);
}

TEST(Sequence, ThreeFilesWithBlankCardboardBetweenTheBooks) {
    WindowWithMachine w;
    SetValues set = run_set(WindowWithMachine::kPort);
    set["Dist_cartons"] = "300";
    ASSERT_TRUE(w.loadSet(set));
    const std::vector<std::string> files = {tune_file(short_tune()),
                                            tune_file({{100, 30, 62}, {300, 250, 69}}),
                                            tune_file({{150, 30, 74}, {150, 30, 55}})};
    ASSERT_TRUE(w.openMidi(files));
    EXPECT_EQ(w.f->scoreImport->sequence.fichiers_restants, 3);
    const int upload = static_cast<int>(w.frames().size());
    RunWatch watch(*w.f);
    std::vector<score::PunchList> plans;
    std::vector<long> y0; // where each book starts on the machine
    QObject::connect(w.f->progress, &RunProgress::runStarted, w.f.get(), [&] {
        plans.push_back(w.f->scoreImport->valeurs.PunchList);
        y0.push_back(w.machine().y());
    });
    const int dialogs = static_cast<int>(w.dialogs.filters.size());
    w.perforer();

    EXPECT_EQ(watch.started, 3);
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée", "1 Perforation terminée",
                                        "1 Perforation terminée"}));
    EXPECT_EQ(w.framesSince(upload).count("MY03610"), 2) << "Int(300 / 0.83) = 361 punch steps";
    EXPECT_EQ(static_cast<int>(w.dialogs.filters.size()), dialogs) << "no dialog between books";
    EXPECT_EQ(w.f->scoreImport->sequence.index_fichier, 2);
    EXPECT_EQ(w.f->scoreImport->sequence.fichiers_restants, 0);
    ASSERT_EQ(plans.size(), 3u);
    QStringList expected;
    for (std::size_t i = 0; i < 3; ++i)
        expected += shifted(whole_book(plans[i]), y0[i]);
    EXPECT_EQ(w.holes(), expected);

    // The next opening asks again (SuiteFichiers was lowered).
    w.dialogs.openAnswers.push_back({});
    w.f->menus->Ouvre_midi->setEnabled(true);
    w.f->menus->Ouvre_midi->trigger();
    EXPECT_EQ(static_cast<int>(w.dialogs.filters.size()), dialogs + 1);
}
