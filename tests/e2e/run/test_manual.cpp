// Manual commands in process against the machine model: the jogs, the continuous advance and
// its nested stop click, RAZ during and outside an origin search and after a run, the note
// buttons, the punch by hand before any run (no watchdog).

#include "window_with_machine.h"

#include "app/backgrounds.h"
#include "app/clock.h"
#include "config/note_names.h"
#include "manual/manual_panels.h"
#include "run/run_state_keeper.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace grivo;
using namespace grivo::test;

namespace {

class Manual : public ::testing::Test {
protected:
    explicit Manual(sim::MachineSettings s = instant_machine()) : w(std::move(s)) {}
    void SetUp() override {
        SetValues set = run_set(WindowWithMachine::kPort);
        set["VitesseX"] = "1000"; // 1 ms an X step on a machine that takes its time
        ASSERT_TRUE(w.loadSet(set));
        upload = static_cast<int>(w.frames().size());
    }
    QStringList sent() const { return w.framesSince(upload); }
    // `button` clicked (inside the command that runs) `ms` after `frame` has been sent
    // `times` times.
    void clickAfter(const char* frame, int times, QPushButton* button, int ms = 0) {
        QObject::connect(w.f->SComm1, &MachineLink::frameSent, &context,
                         [this, frame, times, button, ms, seen = 0](const QByteArray& b) mutable {
                             if (b == QByteArray(frame) + '\n' && ++seen == times)
                                 w.after(ms, [button] { button->click(); });
                         });
    }

    WindowWithMachine w;
    AxesPanel& axe() { return *w.f->axe; }
    int upload = 0;
    QObject context;
};

class ManualOnATimedMachine : public Manual {
protected:
    ManualOnATimedMachine()
        : Manual([] {
              sim::MachineSettings s = instant_machine();
              s.vitesse = 1;
              return s;
          }()) {}
};

} // namespace

TEST_F(Manual, JogsSendOneMoveInACommandGroup) {
    w.f->Frame4->NbpasY->setText("20");
    axe().nb_PasY->setText("200");
    axe().CommandeY_M->click();
    EXPECT_EQ(sent(), QStringList({"AGxxxxx", "MY00200", "ZGxxxxx"}))
        << "nb_PasY motor steps, not punch steps";
    EXPECT_EQ(w.f->Frame4->NbpasY->text(), "20");
    EXPECT_EQ(axe().LabelY->text(), "200");
    EXPECT_EQ(w.machine().y(), 200);

    axe().nb_PasX->setText("0");
    axe().CommandeX_P->click();
    axe().nb_PasX->setText("35");
    axe().CommandeX_M->click();
    EXPECT_EQ(sent().mid(3),
              QStringList({"AGxxxxx", "mX00000", "ZGxxxxx", "AGxxxxx", "mx00035", "ZGxxxxx"}));
    EXPECT_EQ(axe().LabelX->text(), "-35");
    EXPECT_EQ(w.f->Frame3->Frame6->compteurXY[0]->text(), "-35");
    EXPECT_EQ(w.machine().x(), -35);
}

TEST_F(Manual, AvanceRunsUntilItsSecondClickWhichRunsInsideIt) {
    QPushButton* avance = w.f->Frame3->Avance;
    ASSERT_TRUE(avance->isEnabled());
    w.f->messages->service("Prêt");
    QString during, caption;
    QObject::connect(w.f->SComm1, &MachineLink::frameSent, &context, [&](const QByteArray& b) {
        if (b == "MY02000\n" && during.isEmpty()) {
            during = w.f->Frame3->Label_defautP->text();
            caption = avance->text();
        }
    });
    clickAfter("MY02000", 3, avance);
    avance->click();
    EXPECT_EQ(during, "Avance en continu du carton");
    EXPECT_EQ(caption, "Stop");
    EXPECT_EQ(sent(), QStringList({"AGxxxxx", "MY02000", "MY02000", "MY02000", "AGxxxxx", "ZGxxxxx",
                                   "ZGxxxxx"}))
        << "the stop click opens and closes a group; the loop closes its own";
    EXPECT_EQ(avance->text(), "Avance");
    EXPECT_EQ(w.f->Frame3->Label_defautP->text(), "Prêt") << "the message waited in the tooltip";
    EXPECT_TRUE(w.f->messages->serviceTip().isEmpty());
    EXPECT_EQ(axe().nb_PasY->text(), "200");
    EXPECT_FALSE(w.f->axisPrimitives->valeurs.OperationManuelleEnCours);
    EXPECT_FALSE(w.f->manualCommands->AvanceContinue);
}

TEST_F(Manual, RazOutsideAnOriginSearchZeroesTheCountersAndCancels) {
    axe().nb_PasY->setText("50");
    axe().CommandeY_M->click();
    w.f->messages->fault("Erreur repos poinçon");
    axe().RAZ->click();
    EXPECT_EQ(sent().mid(3), QStringList({"ZXxxxxx"})) << "neither AG nor ZG";
    EXPECT_EQ(axe().LabelX->text(), "0");
    EXPECT_EQ(axe().LabelY->text(), "0");
    EXPECT_EQ(w.f->axisPrimitives->valeurs.compteur_Y, 0);
    EXPECT_TRUE(axe().Label_defaut->text().isEmpty());
    EXPECT_TRUE(w.f->axisPrimitives->valeurs.AnnulationDemandee);
}

TEST_F(Manual, RazAfterARunHasStartedOnlyEnablesTheCommands) {
    w.f->v.PerforationEnCours = true;
    axe().nb_PasY->setText("50");
    axe().CommandeY_M->click();
    axe().Disabled_commande();
    axe().RAZ->click();
    EXPECT_TRUE(axe().CommandeX_P->isEnabled());
    EXPECT_TRUE(axe().OrigineX_M->isEnabled());
    EXPECT_EQ(sent().size(), 3) << "nothing sent";
    EXPECT_EQ(axe().LabelY->text(), "50");
    EXPECT_FALSE(w.f->axisPrimitives->valeurs.AnnulationDemandee);
}

TEST_F(ManualOnATimedMachine, RazDuringAnOriginSearchCancelsItAndLeavesTheCounterAtZero) {
    axe().nb_PasX->setText("400");
    axe().CommandeX_P->click(); // 0.4 s; the search back takes as long
    ASSERT_EQ(w.machine().x(), 400);
    bool disabled = false;
    QObject::connect(w.f->SComm1, &MachineLink::frameSent, &context, [&](const QByteArray& b) {
        if (b == "oRxxxxx\n") disabled = !axe().CommandeX_P->isEnabled();
    });
    clickAfter("oRxxxxx", 1, axe().RAZ, 100); // a quarter of the way back
    axe().OrigineX_M->click();
    EXPECT_TRUE(disabled) << "the commands are locked during the search";
    EXPECT_EQ(sent().mid(3), QStringList({"AGxxxxx", "ONxxxxx", "oRxxxxx", "ZXxxxxx", "ZGxxxxx"}));
    EXPECT_EQ(w.f->axisPrimitives->valeurs.compteur_X, 0) << "no value came: 0, not the origin";
    EXPECT_EQ(axe().LabelX->text(), "0");
    EXPECT_GT(w.machine().x(), 220) << "the search stopped part-way";
    EXPECT_LT(w.machine().x(), 400);
    EXPECT_FALSE(w.f->axisPrimitives->valeurs.AnnulationDemandee) << "taken by the search";
    EXPECT_TRUE(axe().CommandeX_P->isEnabled());
    EXPECT_EQ(w.f->Frame3->Label_defautP->text(), "Perforation en cours");
}

TEST_F(Manual, NoteButtonsBringTheHeadOverTheirTrack) {
    w.f->pages->fenetre_notes_Click();
    axe().nb_PasX->setText("1500");
    axe().CommandeX_P->click();
    w.f->Frame2->Position[3]->setText("1200");
    w.f->Frame2->perfo[3]->click();
    EXPECT_EQ(sent().mid(3), QStringList({"AGxxxxx", "mx00300", "ZGxxxxx"}));
    EXPECT_FALSE(w.f->axisPrimitives->valeurs.SensX);
    EXPECT_EQ(axe().nb_PasX->text(), "300");
    EXPECT_EQ(w.f->Frame3->Frame6->affiche_note->text(),
              QString::fromStdString(w.f->optionReactions->nom_note()[50]));
    EXPECT_FALSE(w.f->Frame3->Frame6->affiche_note->text().isEmpty());

    w.f->Frame2->perfo[3]->click(); // already there: a move of 0 steps towards minus
    EXPECT_EQ(sent().mid(6), QStringList({"AGxxxxx", "mx00000", "ZGxxxxx"}));
    w.f->Frame2->perfo[4]->click(); // 75 steps the other way... 1200 -> 75 is towards minus
    EXPECT_EQ(sent().mid(9), QStringList({"AGxxxxx", "mx01125", "ZGxxxxx"}));
    w.f->Frame2->Position[5]->setText("2000");
    w.f->Frame2->perfo[5]->click();
    EXPECT_EQ(sent().mid(12), QStringList({"AGxxxxx", "mX01925", "ZGxxxxx"}));
    EXPECT_TRUE(w.f->axisPrimitives->valeurs.SensX);

    // With the manual commands locked (an origin search holds the axes) the button only names
    // the note.
    w.f->runState->axesPris();
    w.f->Frame2->perfo[1]->click();
    EXPECT_EQ(sent().mid(15), QStringList({"AGxxxxx", "ZGxxxxx"}));
    EXPECT_EQ(w.f->Frame3->Frame6->affiche_note->text(),
              QString::fromStdString(w.f->optionReactions->nom_note()[57]));
}

namespace {
class ManualSilentPunch : public Manual {
protected:
    ManualSilentPunch()
        : Manual(instant_machine([] {
              sim::FaultScript f;
              f.muet_poincon = 1;
              return f;
          }())) {}
};
} // namespace

TEST_F(ManualSilentPunch, APunchByHandBeforeAnyRunHasNoWatchdog) {
    bool watchdog = true, stillWaiting = false;
    ClockTimer later(w.f->clock());
    later.setSingleShot(true);
    QObject::connect(&later, &ClockTimer::timeout, &context, [&] {
        watchdog = w.f->WD_timer->isActive();
        stillWaiting = w.f->Frame3->Label_defautP->text() != "Non réponse poinçon - Contexte "
                                                             "sauvegardé";
        w.f->SComm1->close(); // the operator unplugs the machine: the wait ends
    });
    QObject::connect(w.f->SComm1, &MachineLink::frameSent, &context, [&](const QByteArray& b) {
        if (b == "CZxxxxx\n") later.start(1500);
    });
    axe().CommandeZ_M->click();
    EXPECT_FALSE(watchdog);
    EXPECT_TRUE(stillWaiting) << "1.5 s without reply and no watchdog message";
    EXPECT_EQ(axe().Label_defaut->text(), "Liaison perdue avec la machine (port COM7)");
    EXPECT_EQ(w.f->v.nb_perforations, 1);
    EXPECT_FALSE(w.f->WD_timer->isActive());
}

TEST_F(Manual, AMoveBeyondTheSixteenBitCounterStopsInOrder) {
    axe().nb_PasX->setText("32767");
    axe().CommandeX_P->click();
    ASSERT_EQ(axe().LabelX->text(), "32767");
    axe().nb_PasX->setText("1");
    axe().CommandeX_P->click();
    EXPECT_EQ(axe().LabelX->text(), "32767") << "the counter is left as it was";
    EXPECT_EQ(axe().Label_defaut->text(),
              "Position X hors des limites du compteur (-32768 à 32767)");
    // Outside a run there is no book to resume: the fault is told, no context is written.
    EXPECT_EQ(w.f->Frame3->Label_defautP->text(),
              "Position X hors des limites du compteur (-32768 à 32767)");
    EXPECT_FALSE(QFile::exists(w.path("Perfo_en_cours.sav")));
}

namespace {
// Runs `act` when the lamp E(7) of the punch goes out (the stroke's reply has been handled).
class LampOut : public QObject {
public:
    LampOut(QLabel* lamp, std::function<void()> act) : lamp_(lamp), act_(std::move(act)) {
        lamp->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == lamp_ && e->type() == QEvent::PaletteChange && armed &&
            background(lamp_) == QColor(255, 255, 255)) {
            armed = false;
            act_();
        }
        return false;
    }
    bool armed = true;

private:
    QLabel* lamp_;
    std::function<void()> act_;
};
} // namespace

TEST_F(Manual, AWatchdogTickAfterAStrokesReplyDoesNotEndTheNextStroke) {
    // Once a run has started a stroke by hand is watched. Its reply comes at once, but the
    // window is slow to go on: the watchdog ticks after the reply, before the stroke ends.
    w.f->v.PerforationEnCours = true;
    LampOut slow(axe().E[7], [this] { w.clock->avance(1500); });
    bool ticked = false;
    QObject::connect(w.f->WD_timer, &ClockTimer::timeout, &context, [&] { ticked = true; });
    axe().CommandeZ_M->click();
    ASSERT_TRUE(ticked) << "the watchdog ticked after the reply";
    EXPECT_TRUE(axe().Label_defaut->text().isEmpty()) << axe().Label_defaut->text().toStdString();

    // The next stroke is not watched (a calibration of Z): the late tick must not end it.
    clickAfter("cZxxxxx", 1, w.f->Calibration_axes->Stop_cal);
    w.f->Calibration_axes->CalibrerZ->click();
    EXPECT_EQ(sent().filter("cZ").size(), 2) << "the stroke by hand, one of the calibration";
    EXPECT_NE(axe().Label_defaut->text(), "Non réponse poinçon");
    EXPECT_FALSE(w.f->runState->arrete()) << "no fault stop";
}
