// The same scenarios against both controllers, through the real window: grivo-sim and the
// compiled firmware on its simulated board (grivo-avr), over a pseudo-terminal each, the board
// with the Uno's bootloader and with the Nano's, restarting when the window opens its port. The
// manual moves and an origin search, a short book whose virtual book equals the plan, and a
// punch that fails, which ends in the fault stop with the context saved. Then the board that
// restarts in the middle of a move: a fault stop, and "Continuer" brings it back on the
// operator's parameters, the book made exactly.

#include "book_plan.h"
#include "motion_log.h"
#include "window_with_board.h"
#include "window_with_machine.h"

#include "config/axis_settings_panels.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr int kPort = 7;

// How each controller is told that a punch stroke fails ("C"): grivo-sim by a scripted reply,
// the board by a punch that stays at the bottom of its stroke.
template <class Controller> QStringList failed_stroke(int k);
template <> QStringList failed_stroke<SimProcess>(int k) {
    return {"--c-poincon", QString::number(k)};
}
template <> QStringList failed_stroke<UnoBoard>(int k) {
    return {"--poincon-bloque", QString::number(k)};
}
template <> QStringList failed_stroke<NanoBoard>(int k) {
    return failed_stroke<UnoBoard>(k);
}
// The holes in the book when the second stroke fails: grivo-sim's failed stroke makes none, the
// board's punch went down through the cardboard before it stuck.
template <class Controller> int holes_at_failure();
template <> int holes_at_failure<SimProcess>() {
    return 1;
}
template <> int holes_at_failure<UnoBoard>() {
    return 2;
}
template <> int holes_at_failure<NanoBoard>() {
    return 2;
}

template <class Controller> class BothControllers : public ::testing::Test {
protected:
    // The controller on COM7, Orgue.set chosen in File1 (which connects), the tune opened.
    // Step durations as short as the motors start at (500 full steps a second, in half steps
    // on X): the board moves in real time.
    bool ready(const std::string& tune, const QStringList& options = {}) {
        if (!w.start(kPort, options)) return false;
        SetValues set = run_set(kPort);
        set["VitesseX"] = "1000";
        set["VitesseY"] = "2000";
        const QString file = QDir(w.programFolder.path()).filePath("Orgue.set");
        if (!write_file(file, set_file_bytes(set)) || !click_file(*w.f, "Orgue.set") ||
            !w.connected())
            return false;
        upload_ = static_cast<int>(w.journal().size());
        return tune.empty() || w.openTune(tune);
    }
    QString error() { return w.sim.error(); }
    QStringList sinceUpload() { return w.journal().mid(upload_); }

    WindowWith<Controller> w;

private:
    int upload_ = 0;
};

using Controllers = ::testing::Types<SimProcess, UnoBoard, NanoBoard>;
TYPED_TEST_SUITE(BothControllers, Controllers);

} // namespace

TYPED_TEST(BothControllers, ManualMovesAndAnOriginSearch) {
    ASSERT_TRUE(this->ready({})) << this->error().toStdString();
    Form1& f = *this->w.f;
    f.pages->fenetre_moteurs_Click();
    f.axe->OrigineX_M->click();
    EXPECT_EQ(f.axe->LabelX->text(), "220");
    f.axe->CommandeX_P->click();
    EXPECT_EQ(f.axe->LabelX->text(), "420");
    f.axe->CommandeY_M->click();
    EXPECT_EQ(this->sinceUpload(),
              QStringList({"AGxxxxx", "ONxxxxx", "oRxxxxx", "ZGxxxxx", "AGxxxxx", "mX00200",
                           "ZGxxxxx", "AGxxxxx", "MY00200", "ZGxxxxx"}));
    EXPECT_TRUE(f.axe->Label_defaut->text().isEmpty()) << f.axe->Label_defaut->text().toStdString();
}

TYPED_TEST(BothControllers, AShortBookEqualsThePlan) {
    ASSERT_TRUE(this->ready(tune_file(short_tune()))) << this->error().toStdString();
    Form1& f = *this->w.f;
    const score::PunchList plan = f.scoreImport->valeurs.PunchList;
    RunWatch watch(f);
    f.Frame3->Command11->click();
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(watch.paused, 0);
    const QStringList frames = this->sinceUpload(); // every frame, and so every hole, is in
    EXPECT_EQ(frames.last(), "ZGxxxxx");
    // Hole for hole, in the order punched.
    EXPECT_EQ(this->w.sim.holes(), expected_punches(plan, default_scale(), 0, 1 << 30, 2, 10));
}

// The fast mode of our firmware on the board: "Mode rapide" chosen in the instrument's side
// file with ramps to three times the start speeds, the commands streamed ahead of the board.
// The book is the plan's, hole for hole, and no step is lost (no "D": a stall would be one).
using UnoController = BothControllers<UnoBoard>;
namespace {
bool choose_fast_mode(const QString& programFolder) {
    QFile side(QDir(programFolder).filePath("Orgue.set.grivo"));
    return side.open(QIODevice::WriteOnly) &&
           side.write("[mode_rapide]\nchoisi=1\nduree_pas_min_x_us=333\nduree_pas_min_y_us=667\n"
                      "acceleration_x=30000\nacceleration_y=15000\n") > 0;
}
} // namespace

TEST_F(UnoController, AShortBookInTheFastModeEqualsThePlan) {
    ASSERT_TRUE(choose_fast_mode(w.programFolder.path()));
    ASSERT_TRUE(ready(tune_file(short_tune()))) << error().toStdString();
    Form1& f = *w.f;
    ASSERT_TRUE(f.Frame7->Mode_rapide->isEnabled()) << "the board answered the version";
    ASSERT_TRUE(f.Frame7->Mode_rapide->isChecked());
    const score::PunchList plan = f.scoreImport->valeurs.PunchList;
    RunWatch watch(f);
    f.Frame3->Command11->click();
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(watch.paused, 0) << watch.service.join('|').toStdString();
    const QStringList frames = sinceUpload();
    EXPECT_TRUE(frames.contains("QS00001")) << frames.join(' ').toStdString();
    EXPECT_EQ(frames.last(), "ZGxxxxx");
    EXPECT_EQ(f.Frame3->Frame6->Text9->text(), "0") << "no step lost";
    EXPECT_EQ(w.sim.holes(), expected_punches(plan, default_scale(), 0, 1 << 30, 2, 10));
    // The board's log of its motions: the head's move to the next hole beside each advance,
    // and a stroke (queued with the head's move before it) never waiting for more than the
    // firmware must: the disk's last edge read, at most three of its periods. (The idle time
    // before an advance also holds the host's writing of the context at the advance before:
    // bench/machine_time measures it.)
    const std::vector<LoggedMotion> log = motion_log(w.sim.motionLog());
    const MotionGaps g = motion_gaps(log);
    ASSERT_TRUE(g.found) << w.sim.motionLog().toStdString();
    // Every advance that the head's move to a new track follows (the keep-alive between them
    // aside) has it beside it.
    int together = 0;
    QStringList motions = frames.filter(QRegularExpression("^(M[XxY]|m[Xx]|[Cc]Z|[Oo]R)"));
    for (int i = 0; i + 1 < motions.size(); ++i)
        together += motions[i].startsWith("MY") && motions[i].mid(2).toInt() > 0 &&
                    QRegularExpression("^[Mm][Xx]").match(motions[i + 1]).hasMatch() &&
                    motions[i + 1].mid(2).toInt() > 0;
    EXPECT_GT(together, 2);
    EXPECT_EQ(g.overlaps, together) << w.sim.motionLog().toStdString();
    EXPECT_LT(g.before_stroke_ms, 3 * 1.0 + 1.0) << w.sim.motionLog().toStdString();
}

TYPED_TEST(BothControllers, AFailedPunchEndsInTheFaultStop) {
    ASSERT_TRUE(this->ready(tune_file(short_tune()), failed_stroke<TypeParam>(2)))
        << this->error().toStdString();
    Form1& f = *this->w.f;
    RunWatch watch(f);
    QString defaut, service;
    watch.onPause = [&](bool fault, const QString&) {
        EXPECT_TRUE(fault);
        defaut = f.axe->Label_defaut->text();
        service = f.Frame3->Label_defautP->text();
        // The operator leaves without resolving the fault.
        QTimer::singleShot(0, &f, [&f] { f.menus->quitter->trigger(); });
    };
    f.Frame3->Command11->click();
    EXPECT_EQ(watch.paused, 1);
    EXPECT_EQ(defaut, "Erreur cycle de perforation");
    EXPECT_EQ(service, "Erreur cycle de perforation - Contexte sauvegardé");
    EXPECT_TRUE(QFile::exists(QDir(this->w.programFolder.path()).filePath("Perfo_en_cours.sav")));
    EXPECT_FALSE(watch.service.contains("Perforation terminée"));
    EXPECT_EQ(this->w.sim.holes().size(), holes_at_failure<TypeParam>());
}

namespace {
using BoardThatRestarts = BothControllers<UnoBoard>;
} // namespace

TEST_F(BoardThatRestarts, MidMoveIsAFaultStopAndContinuerBringsItBackOnItsParameters) {
    // The chip restarts 2 ms into the run's second X move (the head's move to the second hole):
    // that move is never answered, and the firmware has lost its parameters.
    ASSERT_TRUE(this->ready(tune_file(short_tune()), {"--reinitialisation", "2"}))
        << this->error().toStdString();
    Form1& f = *this->w.f;
    const score::PunchList plan = f.scoreImport->valeurs.PunchList;
    RunWatch watch(f);
    QString defaut;
    int atStop = 0;
    watch.onPause = [&](bool fault, const QString&) {
        EXPECT_TRUE(fault);
        defaut = f.axe->Label_defaut->text();
        atStop = static_cast<int>(this->sinceUpload().size());
    };
    watch.continueAtEachPause();
    f.Frame3->Command11->click();
    EXPECT_EQ(defaut, "Non réponse machine");
    EXPECT_EQ(watch.paused, 1);
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    // After the stop: the group closed, the operator's parameters, the question answered "A",
    // a new group and the origin first.
    const QStringList frames = this->sinceUpload();
    const QStringList upload{"NUxxxxx", "PX01000", "PY02000", "OX00220",
                             "IZ00002", "MZ00012", "cpxxxxx"};
    const QStringList resume =
        QStringList{"ZGxxxxx"} + upload + QStringList{"ONxxxxx", "AGxxxxx", "oRxxxxx"};
    EXPECT_EQ(frames.mid(atStop, resume.size()), resume) << frames.join(' ').toStdString();
    EXPECT_EQ(this->w.sim.holes(), expected_punches(plan, default_scale(), 0, 1 << 30, 2, 10));
}

// The head's first move of the book, beside the first advance, loses four half steps (its
// motor stalls on its first pulses): "D" after the advance's "A", the halt, the re-alignment
// on the origin, the head over its track again and its stroke; the book is the plan's, hole
// for hole, in order.
TEST_F(UnoController, ALossBesideAnAdvanceIsReAlignedAndTheBookEqualsThePlan) {
    ASSERT_TRUE(choose_fast_mode(w.programFolder.path()));
    ASSERT_TRUE(ready(tune_file(short_tune()), {"--perte", "1:4"})) << error().toStdString();
    Form1& f = *w.f;
    ASSERT_TRUE(f.Frame7->Mode_rapide->isChecked());
    const score::PunchList plan = f.scoreImport->valeurs.PunchList;
    RunWatch watch(f);
    f.Frame3->Command11->click();
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(watch.paused, 0) << watch.service.join('|').toStdString();
    EXPECT_EQ(f.Frame3->Frame6->Text9->text(), "1") << "one loss, re-aligned";
    const std::vector<LoggedMotion> log = motion_log(w.sim.motionLog());
    const auto lossy =
        std::find_if(log.begin(), log.end(), [](const LoggedMotion& m) { return m.axis == 'Y'; });
    ASSERT_NE(lossy, log.end());
    ASSERT_NE(lossy, log.begin());
    EXPECT_LT(lossy->start, std::prev(lossy)->end) << "the lossy move ran beside the advance";
    const QStringList frames = sinceUpload();
    EXPECT_EQ(frames.filter("oR").size(), 2) << "the search of the run, then the re-alignment's";
    EXPECT_EQ(w.sim.holes(), expected_punches(plan, default_scale(), 0, 1 << 30, 2, 10));
}
