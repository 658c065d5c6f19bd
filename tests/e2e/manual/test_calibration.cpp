// The calibrations against the machine model, in process: each sweep's frames with the values
// stepping pass after pass, "Arrêt calibration" in the middle of a sweep, the Z sweep ending by
// itself after a cycle error and three strokes that worked, the buttons locked while one runs,
// and the sweeps stopped by a box that is not a number or a value past the sweep's bound.

#include "window_with_machine.h"

#include "app/menus.h"
#include "manual/calibration.h"
#include "run/axis_primitives.h"
#include "run/run_state_keeper.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

// A connected window on the page "Moteurs et poinçon", where the values of a sweep are sent.
class Calibrating : public ::testing::Test {
protected:
    explicit Calibrating(sim::FaultScript faults = {}) : w(instant_machine(faults)) {}
    void SetUp() override {
        ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
        w.f->pages->fenetre_moteurs_Click();
        upload_ = static_cast<int>(w.frames().size());
    }
    // "Arrêt calibration" once the machine has received `moves` frames that start with `code`.
    void stopAfter(const QString& code, int moves) {
        QObject::connect(w.f->SComm1, &MachineLink::frameSent, w.f.get(),
                         [this, code, moves](const QByteArray& bytes) {
                             if (!bytes.startsWith(code.toLatin1()) || ++seen_ != moves) return;
                             locked_ = locked();
                             QTimer::singleShot(0, w.f.get(), [this] {
                                 w.f->Calibration_axes->Stop_cal->click();
                             });
                         });
    }
    // Every button a calibration locks is disabled.
    bool locked() const {
        Form1& f = *w.f;
        return !f.axe->CommandeX_P->isEnabled() && !f.axe->OrigineX_M->isEnabled() &&
               !f.Detecteur->visu_detecteurs->isEnabled() &&
               f.Calibration_axes->Stop_cal->isEnabled();
    }
    bool unlocked() const {
        Form1& f = *w.f;
        return f.axe->CommandeX_P->isEnabled() && f.Calibration_axes->CalibrerX->isEnabled() &&
               f.Calibration_axes->CalibrerY->isEnabled() &&
               f.Calibration_axes->CalibrerZ->isEnabled() &&
               f.Detecteur->visu_detecteurs->isEnabled() &&
               !f.axisPrimitives->valeurs.OperationManuelleEnCours;
    }
    QStringList calibrationFrames() const { return w.frames().mid(upload_); }

    WindowWithMachine w;
    bool locked_ = false;

private:
    int upload_ = 0;
    int seen_ = 0;
};

class CalibratingWithACycleError : public Calibrating {
protected:
    CalibratingWithACycleError() : Calibrating(cycle_error()) {}
    static sim::FaultScript cycle_error() {
        sim::FaultScript s;
        s.c_poincon = 1; // "C" to the first two strokes
        s.c_suite = 2;
        return s;
    }
};

} // namespace

TEST_F(Calibrating, XGoesBackAndForthFasterEachPassUntilStopped) {
    stopAfter("mX", 2); // half steps (Demipas), towards plus then minus
    w.f->Calibration_axes->CalibrerX->click();
    EXPECT_TRUE(locked_);
    EXPECT_TRUE(unlocked());
    // The stop comes during the third move: its "ZG" goes at once, the pass ends, the loop too.
    EXPECT_EQ(calibrationFrames(), QStringList({"AGxxxxx", "mX00200", "PX04950", "mx00200",
                                                "PX04900", "mX00200", "ZGxxxxx", "PX04850"}));
    EXPECT_EQ(w.f->axe->VitesseX->text(), "4850");
    EXPECT_EQ(w.f->Calibration_axes->Calibration->text(), "Fin calibration moteur X");
}

TEST_F(Calibrating, YMovesMotorStepsAndGivesNbpasYBack) {
    w.f->Frame4->NbpasY->setText("20");
    stopAfter("MY", 2);
    w.f->Calibration_axes->CalibrerY->click();
    const QStringList frames = calibrationFrames();
    EXPECT_EQ(frames.mid(0, 4), QStringList({"AGxxxxx", "MY00200", "PY07450", "MY00200"}));
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "MY00200"), 2);
    EXPECT_EQ(w.f->Frame4->NbpasY->text(), "20");
    EXPECT_EQ(w.f->Calibration_axes->Calibration->text(), "Fin calibration moteur Y");
    EXPECT_TRUE(unlocked());
}

TEST_F(CalibratingWithACycleError, ZEndsByItselfAfterAnErrorAndThreeStrokes) {
    w.f->axe->TempoZ->setText("2");
    w.f->Calibration_axes->CalibrerZ->click();
    const QStringList frames = calibrationFrames();
    // The fixed cycle, the pulse 2, 7, 12, 17, 22: "C" twice, then "A" three times.
    EXPECT_FALSE(w.f->axe->Check2->isChecked());
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "cZxxxxx"), 5);
    EXPECT_EQ(frames.filter("IZ"),
              QStringList({"IZ00007", "IZ00012", "IZ00017", "IZ00022", "IZ00027"}));
    EXPECT_EQ(w.f->axe->TempoZ->text(), "27");
    EXPECT_EQ(w.f->axe->MaxZ->text(), "54");
    EXPECT_EQ(frames.last(), "ZGxxxxx");
    // The cycle error is recorded, not a fault stop.
    EXPECT_EQ(w.f->runState->arrete(), false);
    EXPECT_EQ(w.f->Calibration_axes->Calibration->text(),
              "Fin calibration Z. Penser à sauvegarder!");
    EXPECT_TRUE(unlocked());
}

TEST_F(Calibrating, StopWithNoCalibrationClosesTheGroupAndIsClearedAtTheNextStart) {
    w.f->Calibration_axes->Stop_cal->click();
    EXPECT_TRUE(w.f->calibration->arretDemande());
    EXPECT_EQ(calibrationFrames(), QStringList{"ZGxxxxx"});
    stopAfter("MY", 1);
    w.f->Calibration_axes->CalibrerY->click();
    EXPECT_TRUE(calibrationFrames().contains("MY00200"));
}

TEST_F(Calibrating, ABoxThatIsNoNumberOrAValuePastItsBoundStopsTheSweep) {
    struct Case {
        QLineEdit* AxesPanel::*box;
        const char* text;
        QPushButton* CalibrationPanel::*button;
        const char* message;
        QStringList sent; // the values sent before the stop
    };
    const Case cases[] = {
        {&AxesPanel::VitesseX,
         "abc",
         &CalibrationPanel::CalibrerX,
         "Calibration arrêtée : Vitesse X n'est pas un nombre entier",
         {}},
        {&AxesPanel::VitesseY,
         "120",
         &CalibrationPanel::CalibrerY,
         "Calibration arrêtée : Vitesse Y ne peut descendre à -30 µs",
         {"PY00070", "PY00020"}},
        {&AxesPanel::TempoZ,
         "320",
         &CalibrationPanel::CalibrerZ,
         "Calibration arrêtée : une impulsion de 335",
         {"IZ00325", "IZ00330"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        (w.f->axe->*c.box)->setText(c.text);
        const int typed = static_cast<int>(w.frames().size());
        (w.f->Calibration_axes->*c.button)->click();
        EXPECT_TRUE(w.f->axe->Label_defaut->text().startsWith(QString::fromUtf8(c.message)))
            << w.f->axe->Label_defaut->text().toStdString();
        const QStringList sent = w.frames().mid(typed);
        QStringList values = sent.filter("PY") + sent.filter("PX") + sent.filter("IZ");
        EXPECT_EQ(values, c.sent);
        EXPECT_TRUE(unlocked());
    }
}

TEST_F(Calibrating, AMachineThatIsGoneStopsTheSweep) {
    w.line->dropLine();
    w.f->Calibration_axes->CalibrerX->click();
    EXPECT_EQ(w.f->axe->Label_defaut->text(),
              "Calibration arrêtée : liaison perdue avec la machine");
    EXPECT_EQ(w.f->Calibration_axes->Calibration->text(), "Fin calibration moteur X");
    EXPECT_TRUE(unlocked());
}
