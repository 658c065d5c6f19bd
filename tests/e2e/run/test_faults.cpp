// The fault matrix, in process against the machine model: each scripted fault ends as it must
// (messages, the fault stop with the context saved, the frames that follow, "Continuer" and
// the hole punched again), and the line lost mid-run never ends as "Perforation terminée".

#include "book_plan.h"
#include "window_with_machine.h"

#include "run/context_file.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <optional>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr long kDebutY = 2;
constexpr int kNbpasY = 10;

sim::FaultScript script(int sim::FaultScript::*field, int k, int v = 0) {
    sim::FaultScript f;
    f.*field = k;
    f.perte_v = v;
    return f;
}

struct FaultCase {
    const char* name;
    sim::FaultScript faults;
    // Where the fault shows: the n-th occurrence (from 1) of this frame in the run.
    const char* anchor;
    int occurrence;
    // The frames from there on, through the hole punched again (half steps: "mx", "oR").
    QStringList frames;
    bool stop;                           // a fault stop, with its pause
    std::optional<QString> Label_defaut; // at the pause; unset: left as it was (empty)
    QString Label_defautP;               // at the pause (or after the fault when no stop)
    QStringList extraHoles; // holes besides the plan's, punched first (empty: the plan exactly)
    bool bookIsPlan = true; // false: the cardboard was left behind
    QString Text9 = "0", Text10 = "0";
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultMatrix : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrix, EndsAsItMust) {
    const FaultCase& c = GetParam();
    WindowWithMachine w(instant_machine(c.faults));
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    const score::PunchList plan = w.f->scoreImport->valeurs.PunchList;
    const int upload = static_cast<int>(w.frames().size());
    const QString sav = w.path("Perfo_en_cours.sav");

    RunWatch watch(*w.f);
    QString defaut, service, caption;
    run::ContextRead saved;
    QString positionShown;
    watch.onPause = [&](bool fault, const QString&) {
        EXPECT_TRUE(fault);
        defaut = w.f->axe->Label_defaut->text();
        service = w.f->Frame3->Label_defautP->text();
        caption = w.f->Frame3->Command12->text();
        positionShown = w.f->Frame3->Frame6->compteurXY[1]->text();
        const QByteArray bytes = file_bytes(sav);
        saved = run::lecture_contexte(bytes.toStdString(), 29);
    };
    watch.continueAtEachPause(); // answered "A"
    w.perforer();

    const QStringList run = w.framesSince(upload);
    qsizetype at = -1;
    for (int n = 0; n < c.occurrence; ++n)
        at = run.indexOf(c.anchor, at + 1);
    ASSERT_GE(at, 0) << run.join(" ").toStdString();
    EXPECT_EQ(run.mid(at, c.frames.size()), c.frames) << run.join(" ").toStdString();

    EXPECT_EQ(watch.paused, c.stop ? 1 : 0);
    EXPECT_EQ(watch.resumed, c.stop ? 1 : 0);
    if (c.stop) {
        EXPECT_EQ(defaut, c.Label_defaut.value_or(QString()));
        EXPECT_EQ(service, c.Label_defautP);
        EXPECT_EQ(caption, "Continuer");
        ASSERT_TRUE(saved.ok) << saved.message;
        EXPECT_EQ(saved.context.fichier_param, "Orgue.set");
        EXPECT_EQ(QString::fromStdString(saved.context.position_y), positionShown);
        EXPECT_EQ(QString::fromStdString(saved.context.fichier_midi), w.midiPath(0));
        EXPECT_TRUE(watch.service.contains("Perforation en cours")) << "after Continuer";
    } else {
        EXPECT_TRUE(watch.service.contains(c.Label_defautP));
        EXPECT_FALSE(QFile::exists(sav));
    }
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(w.f->Frame3->Frame6->Text9->text(), c.Text9);
    EXPECT_EQ(w.f->Frame3->Frame6->Text10->text(), c.Text10);
    // Hole for hole in the order punched: a hole made twice or out of its pass is a fault.
    if (c.bookIsPlan) {
        EXPECT_EQ(w.holes(), c.extraHoles + expected_punches(plan, default_scale(), 0, 1 << 30,
                                                             kDebutY, kNbpasY));
    }
}

// The run of short_tune on a clean machine (the motion frames counted from 1):
//   AG ON oR(1) MY00140(2) mx00112(3) CZ(4) mX00033(5) CZ(6) MY00150(7) mx00016(8) CZ(9) ...
// Track positions: 60 -> 108, 64 -> 141, 62 -> 125; the origin gives X 220.
INSTANTIATE_TEST_SUITE_P(
    Run, FaultMatrix,
    ::testing::Values(
        // The cardboard did not move: the next hole is punched, then the run pauses.
        FaultCase{"punchNotAtRestOnAYMove",
                  script(&sim::FaultScript::b_mouvement, 7),
                  "MY00150",
                  1,
                  {"MY00150", "mx00016", "CZxxxxx", "ZGxxxxx", "ONxxxxx", "AGxxxxx", "oRxxxxx",
                   "mx00095", "CZxxxxx", "MY00140"},
                  true,
                  QString("Erreur repos poinçon"),
                  "Erreur repos poinçon - Contexte sauvegardé",
                  {},
                  false},
        FaultCase{"cycleFailed",
                  script(&sim::FaultScript::c_poincon, 2),
                  "CZxxxxx",
                  2,
                  {"CZxxxxx", "ZGxxxxx", "ONxxxxx", "AGxxxxx", "oRxxxxx", "mx00079", "CZxxxxx",
                   "MY00150"},
                  true,
                  QString("Erreur cycle de perforation"),
                  "Erreur cycle de perforation - Contexte sauvegardé",
                  {}},
        FaultCase{"punchWatchdog",
                  script(&sim::FaultScript::muet_poincon, 2),
                  "CZxxxxx",
                  2,
                  {"CZxxxxx", "ZGxxxxx", "ONxxxxx", "AGxxxxx", "oRxxxxx", "mx00079", "CZxxxxx",
                   "MY00150"},
                  true,
                  QString("Non réponse poinçon"),
                  "Non réponse poinçon - Contexte sauvegardé",
                  {}},
        // Within half a track: re-aligned at once, the hole punched again where it belongs.
        FaultCase{"lossWithinTolerance",
                  script(&sim::FaultScript::perte_k, 1, 8),
                  "mx00112",
                  1,
                  {"mx00112", "LF", "LF", "CZxxxxx", "AGxxxxx", "oRxxxxx", "mx00112", "CZxxxxx",
                   "mX00033"},
                  false,
                  {},
                  "Recalage par rapport à l'origine",
                  {"116 140"},
                  true,
                  "1",
                  "00008"},
        FaultCase{"lossBeyondTolerance",
                  script(&sim::FaultScript::perte_k, 1, 9),
                  "mx00112",
                  1,
                  {"mx00112", "LF", "LF", "CZxxxxx", "ZGxxxxx", "ONxxxxx", "AGxxxxx", "oRxxxxx",
                   "mx00112", "CZxxxxx", "mX00033"},
                  true,
                  {},
                  "Perte d'origine :  9 pas - Contexte sauvegardé",
                  {"117 140"},
                  true,
                  "1",
                  "00009"},
        // Three: the connection's query takes the first "B".
        FaultCase{"machineNotReadyTwice",
                  script(&sim::FaultScript::b_on, 3),
                  "AGxxxxx",
                  1,
                  {"AGxxxxx", "ONxxxxx", "ONxxxxx", "ONxxxxx", "oRxxxxx", "MY00140"},
                  false,
                  {},
                  "Calage origine impossible. Machine en marche?",
                  {}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST(LineLost, MidRunIsAFaultStopAndNeverTheEnd) {
    // The machine goes away on the 25th frame (the X move to the third hole); the connection's
    // query and the upload were 15.
    WindowWithMachine w(instant_machine(script(&sim::FaultScript::coupure, 25)));
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    RunWatch watch(*w.f);
    QString defaut, service;
    bool continuer = true;
    run::ContextRead saved;
    watch.onPause = [&](bool fault, const QString&) {
        EXPECT_TRUE(fault);
        defaut = w.f->axe->Label_defaut->text();
        service = w.f->Frame3->Label_defautP->text();
        continuer = w.f->Frame3->Command12->isEnabled();
        saved = run::lecture_contexte(file_bytes(w.path("Perfo_en_cours.sav")).toStdString(), 29);
        // Nothing brings this machine back: the operator leaves.
        w.quitLater();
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
