// Where the cardboard stands, in process against the machine model on the virtual clock.
// - An advance in flight is on the disk before its frame goes (the context's side file), in the
//   plain and the streamed run, and gone once its answer is applied; in the streamed run nothing
//   else is outstanding when an advance goes.
// - A program that stops during an advance leaves a context whose restore asks where the
//   cardboard stands: at either step, or elsewhere (brought back to the first); the book is
//   exact each time.
// - A side file that cannot be written is told as that, the .sav saved.
// - A stream that the board halted by itself (nothing heard for 1.5 s) resumes by its count,
//   without a fault.
// - A jog during a stop (the page "Moteurs et poinçon" is offered there) is counted in the
//   machine's units: "Continuer" after a Y jog says how far the cardboard was moved and waits
//   for it to be brought back, then the book is exact; an X jog is undone by the origin search
//   of the resume.

#include "book_plan.h"
#include "window_with_machine.h"

#include "app/clock.h"
#include "app/menus.h"
#include "run/advance_record.h"
#include "run/axes_panel.h"
#include "run/axis_primitives.h"
#include "run/context_file.h"
#include "run/context_side_file.h"
#include "run/run_messages.h"
#include "window/pages.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

sim::FaultScript failed_stroke(int k) {
    sim::FaultScript f;
    f.c_poincon = k;
    return f;
}

// How the book made differs from the whole book, for the record of a failure.
QString difference(const QStringList& whole, const QStringList& made) {
    QStringList missing = whole, wrong;
    for (const QString& h : made)
        if (!missing.removeOne(h)) wrong << h;
    return QStringLiteral("%1 holes in a wrong place, %2 missing (of %3)")
        .arg(wrong.size())
        .arg(missing.size())
        .arg(whole.size());
}

constexpr long kDebutY = 2;
constexpr int kNbpasY = 10;

long y_of(long step) {
    return (step - kDebutY) * kNbpasY;
}

QString sav_of(const WindowWithMachine& w) {
    return w.path("Perfo_en_cours.sav");
}

std::optional<ContextSide> side_of(const QString& sav) {
    return read_context_side(QFile::encodeName(sav).toStdString());
}

long saved_step(const QString& sav) {
    return std::stol(run::lecture_contexte(file_bytes(sav).toStdString(), 29).context.position_y);
}

// "Mode rapide" chosen, without ramps (the moves take PX and PY a step).
void choose_fast_mode(const WindowWithMachine& w) {
    QFile side(w.path("Orgue.set.grivo"));
    ASSERT_TRUE(side.open(QIODevice::WriteOnly));
    side.write("[mode_rapide]\nchoisi=1\n");
}

sim::MachineSettings fast_machine(double vitesse) {
    sim::MachineSettings s = instant_machine();
    s.mode_rapide = true;
    s.vitesse = vitesse;
    return s;
}

struct JogCase {
    const char* name;
    bool pause;  // the operator's "Pause", else a failed stroke
    int jogY;    // motor steps of the Y jog during the stop (0: none)
    int jogX;    // X steps of an X jog (0: none)
    bool avance; // the continuous advance during the stop (one move or more)
};

} // namespace

TEST(JogDuringAStop, IsCountedAndTheBookStaysExact) {
    const JogCase cases[] = {
        {"Y jog during a fault stop", false, 3, 0, false},
        {"X jog during a fault stop", false, 0, 200, false},
        {"X and Y jogs during a pause", true, 7, 150, false},
        {"the continuous advance during a fault stop", false, 0, 0, true},
    };
    for (const JogCase& c : cases) {
        SCOPED_TRACE(c.name);
        WindowWithMachine w(instant_machine(c.pause ? sim::FaultScript{} : failed_stroke(40)));
        ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
        ASSERT_TRUE(w.openMidi(tune_file(tune50())));
        const QStringList whole = whole_book(w.f->scoreImport->valeurs.PunchList);
        RunWatch watch(*w.f);
        int holesAtStop = -1;
        long moved = 0; // Y motor steps the cardboard was moved by hand
        long step = 0;  // the run's step at the stop
        QString told;   // what "Continuer" said after the move
        if (c.pause) {
            QObject::connect(w.f->progress, &RunProgress::holePunched, w.f.get(), [&] {
                if (w.holes().size() == 40 && watch.paused == 0) w.f->Frame3->Command12->click();
            });
        }
        watch.inPauseLoop = [&] {
            if (holesAtStop >= 0) { // the second "Continuer", the cardboard brought back
                w.f->Frame3->Command12->click();
                return;
            }
            holesAtStop = static_cast<int>(w.holes().size());
            step = w.f->axisPrimitives->valeurs.compteur_Y;
            const long y = w.machine().y();
            w.f->pages->fenetre_moteurs_Click();
            if (c.jogX) {
                w.f->axe->nb_PasX->setText(QString::number(c.jogX));
                w.f->axe->CommandeX_P->click();
            }
            if (c.jogY) {
                w.f->axe->nb_PasY->setText(QString::number(c.jogY));
                w.f->axe->CommandeY_M->click();
            }
            if (c.avance) {
                // "Avance" is offered once a context was saved from the menu; its second click,
                // inside its loop, stops it.
                w.dialogs.saveAnswers.push_back(w.path("arret.sav"));
                w.f->menus->Sauve_contexte->trigger();
                ASSERT_TRUE(w.f->Frame3->Avance->isEnabled());
                w.after(400, [&] { w.f->Frame3->Avance->click(); }); // past AG's 250 ms
                w.f->Frame3->Avance->click();
            }
            moved = w.machine().y() - y;
            EXPECT_EQ(w.f->axisPrimitives->valeurs.compteur_Y, step)
                << "the run's step stays where the run left the cardboard";
            w.f->Frame3->Command12->click();
            if (moved && w.f->Frame3->Command12->text() == "Continuer") {
                told = w.f->Frame3->Label_defautP->text();
                // The operator brings the cardboard back to the mark, then clicks again.
                w.line->machine().carton_a_la_main(y);
                w.f->Frame3->Command12->click();
            }
        };
        w.perforer();
        EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
        EXPECT_EQ(moved, c.avance ? moved : c.jogY);
        if (c.avance) {
            EXPECT_GT(moved, 0);
        }
        EXPECT_EQ(told, moved ? QString::fromStdString(run::carton_deplace(moved, step)) : "");
        QStringList expected = whole;
        if (c.pause) expected.insert(holesAtStop, whole.value(holesAtStop - 1)); // struck again
        EXPECT_EQ(w.holes(), expected) << difference(expected, w.holes()).toStdString();
    }
}

// At each advance of the run: before its frame goes the side file holds it (from the step the
// context holds to the next), after its answer it is gone and the context holds the new step.
// In the streamed run the advance before it is answered when it goes, the strokes of the step
// it leaves may still be queued ahead of it (the side file holds the new advance, from the
// step of the one before, at each advance).
TEST(AdvanceInFlight, IsOnTheDiskWhileItRuns) {
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "streamed" : "plain");
        WindowWithMachine w(fast ? fast_machine(1) : instant_machine());
        if (fast) choose_fast_mode(w);
        ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
        ASSERT_TRUE(w.openMidi(tune_file(tune50())));
        const QString sav = sav_of(w);
        int advances = 0, motions = 0, answers = 0;
        int lastAdvance = -1; // the place among the motions of the advance sent last
        std::optional<run::AvanceEnCours> pending; // the advance sent last, not checked since
        QObject context;
        QObject::connect(w.f->SComm1, &MachineLink::characterReceived, &context, [&](char c) {
            if (c >= 'A' && c <= 'D') ++answers;
        });
        QObject::connect(w.f->SComm1, &MachineLink::frameSent, &context, [&](const QByteArray& b) {
            const bool motion =
                QStringList{"MX", "Mx", "mX", "mx", "CZ", "cZ", "MY", "oR"}.contains(
                    QString::fromLatin1(b.left(2)));
            if (pending && (b.startsWith("mX") || b.startsWith("mx") || b.startsWith("MY"))) {
                // Its answer was applied before the run moved on (the streamed run sends the
                // head's moves of its step meanwhile: there the next advance tells).
                const std::optional<ContextSide> side = side_of(sav);
                EXPECT_TRUE(side && !side->avance) << b.toStdString();
                EXPECT_EQ(saved_step(sav), pending->b);
                pending.reset();
            }
            if (b.startsWith("MY") && b.mid(2, 5).toLong() != 0) {
                ++advances;
                const std::int32_t a = w.f->axisPrimitives->valeurs.compteur_Y;
                const std::optional<ContextSide> side = side_of(sav);
                ASSERT_TRUE(side && side->avance) << "advance " << advances;
                EXPECT_EQ(side->avance->a, a);
                EXPECT_EQ(side->avance->b, a + b.mid(2, 5).toLong() / kNbpasY);
                EXPECT_EQ(saved_step(sav), a) << "the context holds the step it leaves";
                if (fast) {
                    EXPECT_GT(answers - 2, lastAdvance) << "the advance before answered (ON, QS)";
                    EXPECT_LE(answers, motions + 2);
                    lastAdvance = motions;
                }
                if (!fast) pending = side->avance;
            }
            if (motion) ++motions;
        });
        RunWatch watch(*w.f);
        w.perforer();
        EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
        EXPECT_GT(advances, 40);
        EXPECT_EQ(w.holes(), whole_book(w.f->scoreImport->valeurs.PunchList));
        context.disconnect();
    }
}

// The program stops while an advance runs (here it leaves as the menu does, from inside the
// advance's wait; nothing is written after, as after a kill): the context says the step before,
// the side file the advance, the cardboard stands at the next step. The restore asks; each
// answer true to the cardboard makes the book.
TEST(AdvanceInFlight, ARestoreAsksWhereTheCardboardStands) {
    struct Case {
        const char* name;
        int button;   // 0 step a, 1 step b, 2 elsewhere
        bool brought; // the cardboard brought back to step a by hand first
    };
    for (const Case& c : {Case{"at step b", 1, false}, Case{"elsewhere: brought to a", 2, true},
                          Case{"at step a: brought there by hand", 0, true}}) {
        SCOPED_TRACE(c.name);
        WindowWithMachine first;
        ASSERT_TRUE(first.loadSet(run_set(WindowWithMachine::kPort)));
        ASSERT_TRUE(first.openMidi(tune_file(tune50())));
        const QStringList whole = whole_book(first.f->scoreImport->valeurs.PunchList);
        int advances = 0;
        QObject context;
        QObject::connect(first.f->SComm1, &MachineLink::frameSent, &context,
                         [&](const QByteArray& b) {
                             if (b.startsWith("MY") && ++advances == 10) first.quitLater();
                         });
        first.perforer();
        context.disconnect();
        const QString sav = sav_of(first);
        const std::optional<ContextSide> side = side_of(sav);
        ASSERT_TRUE(side && side->avance);
        const run::AvanceEnCours avance = *side->avance;
        EXPECT_EQ(saved_step(sav), avance.a);
        const QStringList holes1 = first.holes();
        const long y1 = first.machine().y();
        EXPECT_EQ(y1, y_of(avance.b)) << "the machine made the advance";

        WindowWithMachine second(instant_machine(), first.folder(), first.clock);
        // The second machine's Y 0 is where the first left the cardboard, at step b.
        if (c.brought) second.line->machine().carton_a_la_main(y_of(avance.a) - y1);
        second.dialogs.choiceAnswers.push_back(c.button);
        ASSERT_TRUE(second.f->contextFiles->restituer(QFile::encodeName(sav).toStdString()));
        EXPECT_EQ(second.dialogs.questions,
                  QStringList{QString::fromStdString(run::question_coupure(avance.a, avance.b))});
        const long resumed = c.button == 1 ? avance.b : avance.a;
        EXPECT_EQ(second.dialogs.messages,
                  c.button == 2
                      ? QStringList{QString::fromStdString(run::amener_au_repere(avance.a))}
                      : QStringList{});
        EXPECT_TRUE(second.f->Frame3->Label_defautP->text().startsWith(
            QStringLiteral("Contexte restitué : reprise au pas %1 ").arg(resumed)))
            << second.f->Frame3->Label_defautP->text().toStdString();
        RunWatch watch(*second.f);
        second.perforer();
        EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
        EXPECT_EQ(two_runs_make_the_book(whole, holes1, shifted(second.holes(), y1), y_of(resumed)),
                  "");
    }
}

// The .sav is written but not its side file (a folder stands in its place): told as that, on
// the service line of a step, of a pause and of the menu's save, never as "Contexte non
// sauvegardé".
TEST(SideFileNotWritten, IsToldAsThat) {
    WindowWithMachine w;
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    ASSERT_TRUE(QDir().mkpath(sav_of(w) + ".grivo"));
    const QString annexe = QString::fromStdString(run::annexe_non_ecrite(
        "écriture impossible de " + QFile::encodeName(sav_of(w) + ".grivo").toStdString()));
    RunWatch watch(*w.f);
    QObject context;
    QObject::connect(w.f->progress, &RunProgress::holePunched, &context, [&] {
        if (w.holes().size() == 3) w.f->Frame3->Command12->click(); // "Pause"
    });
    QString atPause;
    watch.inPauseLoop = [&] {
        atPause = w.f->Frame3->Label_defautP->text();
        w.f->Frame3->Command12->click();
    };
    w.perforer();
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_TRUE(watch.service.contains(QString(run::kPerforationEnCours) + " - " + annexe))
        << watch.service.join('|').toStdString();
    EXPECT_EQ(atPause, QString(run::kPauseContexteSauvegarde) + " - " + annexe);
    for (const QString& t : watch.service)
        EXPECT_FALSE(t.contains("Contexte non sauvegardé")) << t.toStdString();
    EXPECT_TRUE(run::lecture_contexte(file_bytes(sav_of(w)).toStdString(), 29).ok)
        << "the .sav itself is saved";

    // The menu's save to a file whose side file cannot be written.
    const QString other = w.path("autre.sav");
    ASSERT_TRUE(QDir().mkpath(other + ".grivo"));
    w.dialogs.saveAnswers.push_back(other);
    w.f->menus->Sauve_contexte->trigger();
    EXPECT_EQ(w.dialogs.messages,
              QStringList{QString::fromStdString(run::annexe_non_ecrite(
                  "écriture impossible de " + QFile::encodeName(other + ".grivo").toStdString()))});
    EXPECT_TRUE(QFile::exists(other));
}

// A program that could not send anything for more than 1.5 s (its keep-alive silenced here)
// while an advance of 2.8 s runs: the board halts after it, the stroke behind it never starts.
// The run finds the halt, takes the count and goes on from the first command not done: no
// fault, no pause, the book exact.
TEST(StreamHaltedByTheBoard, ResumesByTheCountWithoutAFault) {
    WindowWithMachine w(fast_machine(1));
    choose_fast_mode(w);
    SetValues set = run_set(WindowWithMachine::kPort);
    set["VitesseY"] = "20000";
    ASSERT_TRUE(w.loadSet(set));
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    QObject context;
    int streams = 0;
    bool silenced = false;
    QObject::connect(w.f->SComm1, &MachineLink::frameSent, &context, [&](const QByteArray& b) {
        if (b == "QS00001\n") ++streams;
        if (streams != 1 || silenced || !b.startsWith("MY")) return;
        ClockTimer* keepAlive = w.f->SComm1->findChild<ClockTimer*>("maintienFlux");
        ASSERT_NE(keepAlive, nullptr);
        keepAlive->stop();
        silenced = true;
    });
    RunWatch watch(*w.f);
    w.perforer();
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(watch.paused, 0) << watch.service.join('|').toStdString();
    EXPECT_EQ(watch.faults, QStringList{run::kPerforationTerminee}) << "no fault";
    const QStringList frames = w.frames();
    const qsizetype count = frames.indexOf("QCxxxxx");
    ASSERT_GE(count, 0) << "the count taken after the board's halt";
    EXPECT_EQ(frames.indexOf("QPxxxxx"), -1) << "no pause asked";
    EXPECT_EQ(frames.indexOf("oRxxxxx", count), -1) << "no origin searched again";
    EXPECT_GE(streams, 2) << "the stream entered again";
    EXPECT_EQ(w.holes(), whole_book(w.f->scoreImport->valeurs.PunchList));
}
