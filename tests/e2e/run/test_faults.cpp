// The fault matrix, in process against the machine model, whose book records where each hole
// really is (a move answered "B", lost or never served moved nothing). Each scripted fault stops
// the machine at once (no frame moves the head, advances the cardboard or fires the punch until
// "Continuer"), saves the context with the step the machine stands at, and the resume searches
// the origin first and makes the interrupted command again: the holes really made are exactly
// the book's, none elsewhere, in order. The same fault then the context restored in a new window
// on a machine of its own: the two runs together make the book, the holes of the saved step
// already made struck again in place (the resume punches that step again whole).

#include "book_plan.h"
#include "window_with_machine.h"

#include "link/connection_manager.h"
#include "run/advance_record.h"
#include "run/axis_primitives.h"
#include "run/context_file.h"
#include "run/context_side_file.h"
#include "run/reply_limits.h"
#include "run/run_messages.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr long kDebutY = 2;
constexpr int kNbpasY = 10;

// The parameters the window sends to a controller (Orgue.set of run_set).
const QStringList kUpload = {"NUxxxxx", "PX05000", "PY07500", "OX00220",
                             "IZ00002", "MZ00012", "cpxxxxx"};
// After a fault stop: the group closed, then "Continuer": the parameters again, the readiness
// query, the group opened again and the origin searched.
const QStringList kResume =
    QStringList{"ZGxxxxx"} + kUpload + QStringList{"ONxxxxx", "AGxxxxx", "oRxxxxx"};

sim::FaultScript script(int sim::FaultScript::*field, int k, int v = 0) {
    sim::FaultScript f;
    f.*field = k;
    f.perte_v = v;
    return f;
}

// The holes of the whole short tune, in the order punched.
// The short tune's run on a clean machine (the motion frames counted from 1; the connection
// and the parameter load were 15 frames before it, the run's own frames start at 16):
//   AG(16) ON(17) oR(18) MY00140(19) mx00112(20) CZ(21) mX00033(22) CZ(23) MY00150(24)
//   mx00016(25) CZ(26) MY00140 ...
// Track positions: 60 -> 108, 64 -> 141, 62 -> 125; the origin gives X 220. The Y counter
// starts at 2 and stands at 16 after the first advance, 31 after the second.
struct FaultCase {
    const char* name;
    sim::FaultScript faults;
    // Where the fault shows: the n-th occurrence (from 1) of this frame in the run.
    const char* anchor;
    int occurrence;
    // The frames from there on, through the command made again.
    QStringList frames;
    bool stop;                           // a fault stop, with its pause
    std::optional<QString> Label_defaut; // at the pause; unset: left as it was (empty)
    QString Label_defautP;               // at the pause (or after the fault when no stop)
    const char* position_y = "";         // the step the context saved
    QString Text9 = "0", Text10 = "0";
    bool lineLost = false; // the machine comes back (plugged in again) before "Continuer"
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// The window, the tune loaded; the run's frames and holes read after it.
struct Book {
    explicit Book(const sim::FaultScript& faults, const QString& folder = {},
                  std::shared_ptr<VirtualClock> clock = {})
        : w(instant_machine(faults), folder, std::move(clock)) {}
    bool ready() {
        if (!w.loadSet(run_set(WindowWithMachine::kPort)) || !w.openMidi(tune_file(short_tune())))
            return false;
        plan = w.f->scoreImport->valeurs.PunchList;
        upload = static_cast<int>(w.frames().size());
        return true;
    }
    WindowWithMachine w;
    score::PunchList plan;
    int upload = 0;
};

class FaultMatrix : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrix, ContinuerInTheWindowMakesExactlyTheBook) {
    const FaultCase& c = GetParam();
    Book b(c.faults);
    ASSERT_TRUE(b.ready());
    WindowWithMachine& w = b.w;
    const QString sav = w.path("Perfo_en_cours.sav");

    RunWatch watch(*w.f);
    QString defaut, service, caption;
    run::ContextRead saved;
    QStringList framesAtStop;
    watch.onPause = [&](bool fault, const QString&) {
        EXPECT_TRUE(fault);
        defaut = w.f->axe->Label_defaut->text();
        service = w.f->Frame3->Label_defautP->text();
        caption = w.f->Frame3->Command12->text();
        saved = run::lecture_contexte(file_bytes(sav).toStdString(), 29);
        framesAtStop = w.frames();
        if (c.lineLost)
            w.after(0, [&] {
                service = w.f->Frame3->Label_defautP->text(); // once the loss is told
                plug_back_in(w);
            });
    };
    if (c.lineLost) {
        // "Continuer" once the machine is back ("Liaison rétablie").
        QObject::connect(w.f->messages, &MessageLines::serviceWritten, w.f.get(),
                         [&](const QString& t) {
                             if (t.startsWith("Liaison rétablie avec la machine"))
                                 w.clickLater(w.f->Frame3->Command12);
                         });
    } else {
        watch.continueAtEachPause();
    }
    w.perforer();

    const QStringList run = w.framesSince(b.upload);
    qsizetype at = -1;
    for (int n = 0; n < c.occurrence; ++n)
        at = run.indexOf(c.anchor, at + 1);
    ASSERT_GE(at, 0) << run.join(" ").toStdString();
    EXPECT_EQ(run.mid(at, c.frames.size()), c.frames) << run.join(" ").toStdString();

    EXPECT_EQ(watch.paused, c.stop ? 1 : 0);
    EXPECT_EQ(watch.resumed, c.stop ? 1 : 0);
    if (c.stop) {
        EXPECT_EQ(defaut, c.Label_defaut.value_or(QString()));
        // Told once on the fault line, so once in the journal.
        if (c.Label_defaut) {
            EXPECT_EQ(watch.faults.count(*c.Label_defaut), 1)
                << watch.faults.join('|').toStdString();
        }
        EXPECT_EQ(service, c.Label_defautP);
        EXPECT_EQ(caption, "Continuer");
        // Nothing moved after the fault: the frames at the stop end with the faulty one (and
        // the value exchange of a loss).
        ASSERT_GT(framesAtStop.size(), b.upload);
        const QString last = framesAtStop.last() == "LF" ? framesAtStop[framesAtStop.size() - 3]
                                                         : framesAtStop.last();
        EXPECT_EQ(last, c.anchor);
        ASSERT_TRUE(saved.ok) << saved.message;
        EXPECT_EQ(saved.context.fichier_param, "Orgue.set");
        EXPECT_EQ(saved.context.position_y, c.position_y) << "the step the machine stands at";
        EXPECT_EQ(QString::fromStdString(saved.context.fichier_midi), w.midiPath(0));
        EXPECT_TRUE(watch.service.contains("Perforation en cours")) << "after Continuer";
    } else {
        EXPECT_TRUE(watch.service.contains(c.Label_defautP));
    }
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(w.f->Frame3->Frame6->Text9->text(), c.Text9);
    EXPECT_EQ(w.f->Frame3->Frame6->Text10->text(), c.Text10);
    // Hole for hole in the order punched: a hole made twice, elsewhere or out of its pass is
    // a fault.
    EXPECT_EQ(w.holes(), whole_book(b.plan));
}

// The faults that stop the run, each with its context to resume.
class FaultRestore : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultRestore, TheContextRestoredInANewWindowMakesTheRestOfTheBook) {
    const FaultCase& c = GetParam();
    auto first = std::make_unique<Book>(c.faults);
    ASSERT_TRUE(first->ready());
    RunWatch watch1(*first->w.f);
    watch1.onPause = [&](bool, const QString&) { first->w.quitLater(); }; // the operator leaves
    first->w.perforer();
    ASSERT_EQ(watch1.paused, 1);
    ASSERT_EQ(watch1.ended, QStringList({"0 Perforation interrompue"}));
    const QStringList holes1 = first->w.holes();
    const long y1 = first->w.machine().y();
    const QString folder = first->w.folder();
    const QString sav = first->w.path("Perfo_en_cours.sav");
    const score::PunchList plan = first->plan;
    const std::shared_ptr<VirtualClock> clock = first->w.clock;

    // A new window on the same program folder and a machine of its own: the cardboard stands
    // where the first one left it.
    WindowWithMachine second(instant_machine(), folder, clock);
    // An advance that got no answer is on the disk: the restore asks where the cardboard
    // stands; the operator finds it at the step it left (the machine moved nothing).
    const std::optional<ContextSide> side = read_context_side(QFile::encodeName(sav).toStdString());
    const bool asks = side && side->avance;
    EXPECT_EQ(asks, c.Label_defautP.contains("Vérifier la position du carton"));
    if (asks) second.dialogs.choiceAnswers.push_back(0);
    second.dialogs.openAnswers.push_back({sav});
    second.f->menus->Restitue_contexte->trigger();
    ASSERT_TRUE(second.f->Frame3->Command11->isEnabled());
    const QString restored = second.f->Frame3->Label_defautP->text();
    EXPECT_TRUE(restored.startsWith(
        QString("Contexte restitué : reprise au pas %1 (0 mn 00 s)").arg(c.position_y)))
        << restored.toStdString();
    if (asks) {
        EXPECT_EQ(second.dialogs.questions,
                  QStringList{QString::fromStdString(
                      run::question_coupure(std::stol(c.position_y), side->avance->b))});
        // The fault's own check, said again.
        EXPECT_TRUE(restored.endsWith(
            QString::fromStdString(" - " + run::verifier_carton(std::stol(c.position_y)))))
            << restored.toStdString();
    }
    RunWatch watch2(*second.f);
    second.perforer();
    EXPECT_EQ(watch2.ended, QStringList({"1 Perforation terminée"}));

    // The second run punches from the saved step on, that step again whole: the holes of that
    // step the first run made are struck again in place, and no other hole twice.
    EXPECT_EQ(two_runs_make_the_book(whole_book(plan), holes1, shifted(second.holes(), y1),
                                     (std::stol(c.position_y) - kDebutY) * kNbpasY),
              "");
}

const std::vector<FaultCase> kCases = {
    // The cardboard did not move: nothing else moves, then the advance is made again.
    FaultCase{"bToAnAdvance", script(&sim::FaultScript::b_mouvement, 7), "MY00150", 1,
              QStringList{"MY00150"} + kResume + QStringList{"MY00150", "mx00095", "CZxxxxx"}, true,
              QString("Erreur repos poinçon"), "Erreur repos poinçon - Contexte sauvegardé", "16"},
    // The head did not move: no stroke over the previous track.
    FaultCase{"bToTheHeadMoveToAnotherTrack", script(&sim::FaultScript::b_mouvement, 8), "mx00016",
              1, QStringList{"mx00016"} + kResume + QStringList{"mx00095", "CZxxxxx", "MY00140"},
              true, QString("Erreur repos poinçon"), "Erreur repos poinçon - Contexte sauvegardé",
              "31"},
    FaultCase{"cycleFailed", script(&sim::FaultScript::c_poincon, 2), "CZxxxxx", 2,
              QStringList{"CZxxxxx"} + kResume + QStringList{"mx00079", "CZxxxxx", "MY00150"}, true,
              QString("Erreur cycle de perforation"),
              "Erreur cycle de perforation - Contexte sauvegardé", "16"},
    FaultCase{"punchWatchdog", script(&sim::FaultScript::muet_poincon, 2), "CZxxxxx", 2,
              QStringList{"CZxxxxx"} + kResume + QStringList{"mx00079", "CZxxxxx", "MY00150"}, true,
              QString("Non réponse poinçon"), "Non réponse poinçon - Contexte sauvegardé", "16"},
    // Within half a track: re-aligned before the stroke, which is made once where it belongs.
    FaultCase{"lossWithinTolerance",
              script(&sim::FaultScript::perte_k, 1, 8),
              "mx00112",
              1,
              {"mx00112", "LF", "LF", "AGxxxxx", "oRxxxxx", "mx00112", "CZxxxxx", "mX00033"},
              false,
              {},
              "Recalage par rapport à l'origine",
              "",
              "1",
              "00008"},
    // Beyond it: no stroke with the head between two tracks.
    FaultCase{"lossBeyondTolerance",
              script(&sim::FaultScript::perte_k, 1, 9),
              "mx00112",
              1,
              QStringList{"mx00112", "LF", "LF"} + kResume +
                  QStringList{"mx00112", "CZxxxxx", "mX00033"},
              true,
              {},
              "Perte d'origine :  9 pas - Contexte sauvegardé",
              "16",
              "1",
              "00009"},
    // No answer to an advance: the cardboard has no sensor, the operator checks it.
    FaultCase{"noAnswerToAnAdvance", script(&sim::FaultScript::muet_mouvement, 5), "MY00150", 1,
              QStringList{"MY00150"} + kResume + QStringList{"MY00150", "mx00095", "CZxxxxx"}, true,
              QString("Non réponse machine"),
              "Non réponse machine - Contexte sauvegardé - Vérifier la position du carton "
              "(pas 16) avant de Continuer",
              "16"},
    FaultCase{"noAnswerToAHeadMove", script(&sim::FaultScript::muet_mouvement, 6), "mx00016", 1,
              QStringList{"mx00016"} + kResume + QStringList{"mx00095", "CZxxxxx", "MY00140"}, true,
              QString("Non réponse machine"), "Non réponse machine - Contexte sauvegardé", "31"},
    // The controller restarts during a head move: the move is never answered, and the
    // controller has lost its parameters; "Continuer" sends them before its question.
    FaultCase{"controllerRestartsMidMove", script(&sim::FaultScript::redemarrage, 25), "mx00016", 1,
              QStringList{"mx00016"} + kResume + QStringList{"mx00095", "CZxxxxx", "MY00140"}, true,
              QString("Non réponse machine"), "Non réponse machine - Contexte sauvegardé", "31"},
    // The line lost on an advance: once the machine is plugged in again (the connection's
    // queries and upload), "Continuer" sends the parameters, asks, and the advance is made
    // again from the origin.
    FaultCase{"lineLostOnAnAdvance", script(&sim::FaultScript::coupure, 24), "MY00150", 1,
              QStringList{"MY00150", "ONxxxxx"} + kUpload + kUpload +
                  QStringList{"ONxxxxx", "AGxxxxx", "oRxxxxx", "MY00150", "mx00095", "CZxxxxx"},
              true, QString("Liaison perdue avec la machine (port COM7)"),
              "Liaison perdue avec la machine (port COM7) - Contexte sauvegardé - Vérifier "
              "la position du carton (pas 16) avant de Continuer",
              "16", "0", "0", true},
    // Three: the connection's query takes the first "B"; the first "B" of the run's own
    // readiness sends the parameters once, then the query is repeated until "A".
    FaultCase{"machineNotReadyTwice",
              script(&sim::FaultScript::b_on, 3),
              "AGxxxxx",
              1,
              QStringList{"AGxxxxx", "ONxxxxx"} + kUpload +
                  QStringList{"ONxxxxx", "ONxxxxx", "oRxxxxx", "MY00140"},
              false,
              {},
              "Calage origine impossible. Machine en marche?"}};

std::vector<FaultCase> stopping() {
    std::vector<FaultCase> out;
    for (const FaultCase& c : kCases)
        if (c.stop) out.push_back(c);
    return out;
}

std::string case_name(const ::testing::TestParamInfo<FaultCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Run, FaultMatrix, ::testing::ValuesIn(kCases), case_name);
INSTANTIATE_TEST_SUITE_P(Run, FaultRestore, ::testing::ValuesIn(stopping()), case_name);

TEST(LineLost, MidRunIsAFaultStopAndNeverTheEnd) {
    // The machine goes away on the 25th frame (the X move to the third hole); the connection's
    // query and the uploads were 15.
    WindowWithMachine w(instant_machine(script(&sim::FaultScript::coupure, 25)));
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    RunWatch watch(*w.f);
    QString defaut, service;
    bool continuer = true;
    run::ContextRead saved;
    watch.onPause = [&](bool fault, const QString&) {
        EXPECT_TRUE(fault);
        saved = run::lecture_contexte(file_bytes(w.path("Perfo_en_cours.sav")).toStdString(), 29);
        // Nothing brings this machine back: the operator leaves, once the line's loss is told.
        w.after(0, [&] {
            defaut = w.f->axe->Label_defaut->text();
            service = w.f->Frame3->Label_defautP->text();
            continuer = w.f->Frame3->Command12->isEnabled();
            w.quitLater();
        });
    };
    w.perforer();

    EXPECT_EQ(watch.paused, 1);
    EXPECT_EQ(defaut, "Liaison perdue avec la machine (port COM7)");
    EXPECT_EQ(service, "Liaison perdue avec la machine (port COM7) - Contexte sauvegardé");
    EXPECT_FALSE(continuer) << "\"Continuer\" waits for the machine";
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(saved.context.position_y, "31") << "the cardboard stood at the third hole's step";
    EXPECT_FALSE(watch.service.contains("Perforation terminée"));
    EXPECT_EQ(watch.ended, QStringList({"0 Perforation interrompue"}));
    EXPECT_EQ(w.frames().size(), 25);
    EXPECT_EQ(w.holes().size(), 2);
}

} // namespace

namespace {

TEST(FaultDuringARealignment, StaysOnTheServiceLineAndTheBookIsWhole) {
    // A loss within the tolerance on the first head move (the 3rd move or stroke), then "B" to
    // the move back over the track after the origin (the 5th): the search ends with the fault.
    sim::FaultScript f = script(&sim::FaultScript::perte_k, 1, 8);
    f.b_mouvement = 5;
    Book b(f);
    ASSERT_TRUE(b.ready());
    WindowWithMachine& w = b.w;
    RunWatch watch(*w.f);
    QString service;
    // Once the search has returned and the run waits for "Continuer".
    watch.inPauseLoop = [&] {
        service = w.f->Frame3->Label_defautP->text();
        w.clickLater(w.f->Frame3->Command12);
    };
    w.perforer();
    EXPECT_EQ(service, "Erreur repos poinçon - Contexte sauvegardé");
    EXPECT_EQ(watch.paused, 1);
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(w.holes(), whole_book(b.plan));
}

} // namespace

namespace {

// An origin search never answered is awaited as long as the machine's width needs, the width
// of the instrument's side file when it gives one: a wide machine is not cut short.
TEST(NoAnswerToTheOriginSearch, IsAwaitedForTheWidthOfTheSideFileOrTheTracks) {
    // The default scale's widest track and the origin offset of run_set.
    const double tracks = run::largeur_par_defaut(
        [] {
            std::vector<std::string> p;
            for (const TrackPlace& t : default_scale())
                p.push_back(std::to_string(t.position));
            return p;
        }(),
        "220");
    struct Case {
        const char* largeur_pas; // "" for none
        double largeur;
    };
    for (const Case& c : {Case{"", tracks}, Case{"100000", 100000}}) {
        SCOPED_TRACE(c.largeur_pas);
        Book b(script(&sim::FaultScript::muet_mouvement, 1));
        if (*c.largeur_pas) {
            ASSERT_TRUE(write_file(b.w.path("Orgue.set.grivo"),
                                   QByteArray("[machine]\nlargeur_pas=") + c.largeur_pas + "\n"));
        }
        ASSERT_TRUE(b.ready());
        RunWatch watch(*b.w.f);
        double stopped = -1;
        watch.onPause = [&](bool, const QString&) {
            stopped = b.w.clock->maintenant_ms();
            b.w.quitLater();
        };
        const double t0 = b.w.clock->maintenant_ms();
        b.w.perforer();
        ASSERT_EQ(watch.paused, 1);
        EXPECT_EQ(watch.faults, QStringList({run::kNonReponseMachine}));
        // PX05000: 5,000 us a step.
        const double bound = run::limite_reponse_ms(run::duree_origine_ms(c.largeur, "5000"));
        EXPECT_GE(stopped - t0, bound);
        EXPECT_LT(stopped - t0, bound + run::kMargeReponseMs);
    }
}

} // namespace

namespace {

// A context saved before the first advance (the first origin search unanswered) is restored in
// a new window: the cardboard stands on P / 2, where nothing is punched, so the first advance
// moves it to the first step; a fault before the first stroke then saves the step it moved to.
TEST(RestoreBeforeAnyHole, TheFirstAdvanceMovesAndTheContextFollowsTheCardboard) {
    auto first = std::make_unique<Book>(script(&sim::FaultScript::muet_mouvement, 1));
    ASSERT_TRUE(first->ready());
    RunWatch watch1(*first->w.f);
    watch1.onPause = [&](bool, const QString&) { first->w.quitLater(); };
    first->w.perforer();
    ASSERT_EQ(watch1.paused, 1);
    const QString sav = first->w.path("Perfo_en_cours.sav");
    ASSERT_EQ(run::lecture_contexte(file_bytes(sav).toStdString(), 29).context.position_y, "2");
    const score::PunchList plan = first->plan;

    // The second machine: "B" to its third motion, the head's move to the first hole.
    WindowWithMachine second(instant_machine(script(&sim::FaultScript::b_mouvement, 3)),
                             first->w.folder(), first->w.clock);
    second.dialogs.openAnswers.push_back({sav});
    second.f->menus->Restitue_contexte->trigger();
    ASSERT_TRUE(second.f->Frame3->Command11->isEnabled());
    const int before = static_cast<int>(second.frames().size());
    RunWatch watch2(*second.f);
    std::string saved;
    watch2.onPause = [&](bool, const QString&) {
        saved = run::lecture_contexte(file_bytes(sav).toStdString(), 29).context.position_y;
    };
    watch2.continueAtEachPause();
    second.perforer();
    EXPECT_EQ(second.framesSince(before).mid(0, 5),
              QStringList({"AGxxxxx", "ONxxxxx", "oRxxxxx", "MY00140", "mx00112"}));
    EXPECT_EQ(saved, "16") << "the cardboard moved to the first step";
    EXPECT_EQ(watch2.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(second.holes(), whole_book(plan));
}

} // namespace
