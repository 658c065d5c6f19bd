// The resume point, in process against the machine model: the context holds the step the
// machine stands at (also after a fault right after a restore), follows the run step by step
// (a program killed mid-run loses at most one step), counts a stroke during which "Pause" was
// clicked, is never overwritten outside a run, and names the parameter file it was made with
// (its side file), so that a restore takes that file and no other of the same name.

#include "book_plan.h"
#include "window_with_machine.h"

#include "config/parameter_file.h"
#include "manual/manual_panels.h"
#include "run/axis_primitives.h"
#include "run/context_file.h"
#include "run/context_side_file.h"
#include "run/run_messages.h"
#include "window/pages.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr long kDebutY = 2;
constexpr int kNbpasY = 10;

sim::FaultScript fault(int sim::FaultScript::*field, int k) {
    sim::FaultScript f;
    f.*field = k;
    return f;
}

run::ContextRead context_of(const QString& path) {
    return run::lecture_contexte(file_bytes(path).toStdString(), 29);
}

// The Y (motor steps) of the holes at punch step `step`.
long y_of(long step) {
    return (step - kDebutY) * kNbpasY;
}

} // namespace

TEST(ResumePoint, AFaultRightAfterARestoreSavesTheRestoredStep) {
    // A first window stops on a failed stroke: the context holds step 16.
    WindowWithMachine first(instant_machine(fault(&sim::FaultScript::c_poincon, 2)));
    ASSERT_TRUE(first.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(first.openMidi(tune_file(short_tune())));
    const score::PunchList plan = first.f->scoreImport->valeurs.PunchList;
    RunWatch watch1(*first.f);
    watch1.onPause = [&](bool, const QString&) { first.quitLater(); };
    first.perforer();
    const QString sav = first.path("Perfo_en_cours.sav");
    ASSERT_EQ(context_of(sav).context.position_y, "16");
    const QStringList holes1 = first.holes();
    const long y1 = first.machine().y();

    // A second one restores it and fails at once, on its first origin search: the context
    // still holds step 16, where the cardboard stands, not the Y counter of a run not begun.
    WindowWithMachine second(instant_machine(fault(&sim::FaultScript::b_mouvement, 1)),
                             first.folder(), first.clock);
    ASSERT_TRUE(second.f->contextFiles->restituer(QFile::encodeName(sav).toStdString()));
    RunWatch watch2(*second.f);
    watch2.onPause = [&](bool, const QString&) { second.quitLater(); };
    second.perforer();
    ASSERT_EQ(watch2.paused, 1);
    EXPECT_TRUE(second.holes().isEmpty());
    // The fault met during the origin search stays on the service line.
    const QString told = QString(run::kErreurReposPoincon) + run::kContexteSauvegarde;
    ASSERT_TRUE(watch2.service.contains(told)) << watch2.service.join('|').toStdString();
    EXPECT_LT(watch2.service.lastIndexOf(run::kPerforationEnCours), watch2.service.indexOf(told))
        << watch2.service.join('|').toStdString();
    const run::ContextRead again = context_of(sav);
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(again.context.position_y, "16");

    // A third one resumes from there: the two books make the whole book.
    WindowWithMachine third(instant_machine(), first.folder(), first.clock);
    ASSERT_TRUE(third.f->contextFiles->restituer(QFile::encodeName(sav).toStdString()));
    RunWatch watch3(*third.f);
    third.perforer();
    EXPECT_EQ(watch3.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(
        two_runs_make_the_book(whole_book(plan), holes1, shifted(third.holes(), y1), y_of(16)), "");
}

TEST(ResumePoint, NothingOutsideARunOverwritesTheContext) {
    // The run stops on its second stroke (the 6th move or stroke); the 7th, a jog, is refused.
    sim::FaultScript f = fault(&sim::FaultScript::c_poincon, 2);
    f.b_mouvement = 7;
    WindowWithMachine w(instant_machine(f));
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    RunWatch watch(*w.f);
    watch.onPause = [&](bool, const QString&) {
        // The operator leaves the run: the window closes in the end, not now.
        w.f->punchingRun->abandon();
    };
    w.perforer();
    const QString sav = w.path("Perfo_en_cours.sav");
    const QByteArray good = file_bytes(sav);
    ASSERT_TRUE(context_of(sav).ok);
    const int sent = static_cast<int>(w.frames().size());

    // A jog answered "B" outside a run: told, nothing saved.
    w.f->pages->fenetre_moteurs_Click();
    w.f->axe->CommandeX_P->click();
    EXPECT_EQ(w.f->Frame3->Label_defautP->text(), run::kErreurReposPoincon);
    EXPECT_EQ(file_bytes(sav), good);

    // The machine gone: a jog, a calibration and "Perforer" say so and write nothing.
    w.f->SComm1->close();
    const QString noPort = QString::fromStdString(run::commande_non_envoyee(7));
    w.f->axe->CommandeX_P->click();
    EXPECT_EQ(w.f->Frame3->Label_defautP->text(), noPort);
    EXPECT_NE(w.f->axe->Label_defaut->text(), "Liaison perdue avec la machine (port COM7)")
        << "a port that is closed was not lost";
    w.f->Calibration_axes->CalibrerY->click();
    EXPECT_EQ(file_bytes(sav), good);
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    RunWatch refused(*w.f);
    w.perforer();
    EXPECT_EQ(refused.ended,
              QStringList({"0 " + QString::fromStdString(run::perforation_sans_liaison(7))}));
    EXPECT_EQ(file_bytes(sav), good);
    EXPECT_EQ(w.frames().size(), sent + 3) << "AG, the refused jog, ZG";
}

TEST(ResumePoint, TheContextFollowsTheRunStepByStep) {
    WindowWithMachine w;
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(tune50())));
    const score::PunchList plan = w.f->scoreImport->valeurs.PunchList;
    const QString sav = w.path("Perfo_en_cours.sav");
    // At each advance, the step before it is complete: its context is on the disk.
    int strokes = 0, checked = 0;
    QObject context;
    QObject::connect(w.f->SComm1, &MachineLink::frameSent, &context, [&](const QByteArray& b) {
        if (b.startsWith("CZ")) ++strokes;
        if (!b.startsWith("MY") || strokes == 0) return;
        const run::ContextRead c = context_of(sav);
        ASSERT_TRUE(c.ok) << c.message;
        EXPECT_EQ(c.context.position_y, std::to_string(w.f->axisPrimitives->valeurs.compteur_Y));
        EXPECT_EQ(c.context.nb_perforations, strokes);
        ++checked;
    });
    // The program is killed at the 40th hole, in the middle of a step.
    RunWatch watch(*w.f);
    QObject::connect(w.f->progress, &RunProgress::holePunched, &context, [&] {
        if (strokes == 40) w.quitLater();
    });
    w.perforer();
    ASSERT_EQ(watch.ended, QStringList({"0 Perforation interrompue"}));
    EXPECT_GT(checked, 10);
    const run::ContextRead saved = context_of(sav);
    ASSERT_TRUE(saved.ok) << saved.message;
    const QStringList holes1 = w.holes();
    const long y1 = w.machine().y();
    context.disconnect();

    // What the disk holds resumes the book: at most the step in hand is punched again.
    WindowWithMachine second(instant_machine(), w.folder(), w.clock);
    ASSERT_TRUE(second.f->contextFiles->restituer(QFile::encodeName(sav).toStdString()));
    EXPECT_TRUE(second.f->Frame3->Label_defautP->text().startsWith(
        QString::fromStdString("Contexte restitué : reprise au pas " + saved.context.position_y)))
        << second.f->Frame3->Label_defautP->text().toStdString();
    RunWatch watch2(*second.f);
    second.perforer();
    EXPECT_EQ(watch2.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(two_runs_make_the_book(whole_book(plan), holes1, shifted(second.holes(), y1),
                                     y_of(std::stol(saved.context.position_y))),
              "");
}

TEST(ResumePoint, APauseClickedDuringAStrokeCountsThatStroke) {
    WindowWithMachine w;
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    int strokes = 0;
    QObject context;
    QObject::connect(w.f->SComm1, &MachineLink::frameSent, &context, [&](const QByteArray& b) {
        // "Pause" while the second stroke waits for its reply.
        if (b.startsWith("CZ") && ++strokes == 2) w.f->Frame3->Command12->click();
    });
    RunWatch watch(*w.f);
    run::ContextRead saved;
    QString service;
    watch.inPauseLoop = [&] {
        saved = context_of(w.path("Perfo_en_cours.sav"));
        service = w.f->Frame3->Label_defautP->text();
        w.f->Frame3->Command12->click();
    };
    w.perforer();
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(saved.context.nb_perforations, 2) << "the stroke under way when Pause came";
    EXPECT_EQ(service, run::kPauseContexteSauvegarde);
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
}

TEST(ContextSideFile, NamesTheParameterFileItWasMadeWith) {
    // The instrument's file lies in a folder of its own; the program folder holds another
    // instrument under the same name.
    QTemporaryDir elsewhere;
    SetValues set = run_set(WindowWithMachine::kPort);
    set["Position(1)"] = "100";
    const QString chosen = QDir(elsewhere.path()).filePath("Orgue.set");
    ASSERT_TRUE(write_file(chosen, set_file_bytes(set)));
    WindowWithMachine w(instant_machine(fault(&sim::FaultScript::c_poincon, 2)));
    SetValues other = run_set(WindowWithMachine::kPort);
    other["Position(1)"] = "300";
    ASSERT_TRUE(write_file(w.path("Orgue.set"), set_file_bytes(other)));
    w.f->parameterFile->loadFile(QFile::encodeName(chosen).toStdString());
    ASSERT_TRUE(w.f->SComm1->isOpen());
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    RunWatch watch(*w.f);
    watch.onPause = [&](bool, const QString&) { w.quitLater(); };
    w.perforer();

    // The .sav keeps its layout (line 1 the name alone), its side file the full path.
    const QString sav = w.path("Perfo_en_cours.sav");
    const run::ContextRead read = context_of(sav);
    ASSERT_TRUE(read.ok) << read.message;
    EXPECT_EQ(file_bytes(sav).toStdString(), run::texte_contexte(read.context).octets);
    EXPECT_EQ(read.context.fichier_param, "Orgue.set");
    const std::optional<ContextSide> side = read_context_side(QFile::encodeName(sav).toStdString());
    ASSERT_TRUE(side.has_value());
    EXPECT_EQ(side->fichier_parametres, QFile::encodeName(chosen).toStdString());

    // A key of a later version is kept when the side file is written again. It is written again
    // once another context was saved; its parameter file's key, taken out by hand, shows it was.
    {
        QSettings ini(sav + ".grivo", QSettings::IniFormat);
        ini.setValue("plus_tard/cle", "3");
        ini.remove("parametres/fichier");
    }
    w.dialogs.saveAnswers.push_back(w.path("autre.sav"));
    w.f->contextFiles->Sauve_contexte_Click();
    ASSERT_TRUE(w.f->contextFiles->sauvegarde_contexte().complete());
    {
        const QSettings again(sav + ".grivo", QSettings::IniFormat);
        EXPECT_EQ(again.value("parametres/fichier").toString(), chosen) << "written again";
        EXPECT_EQ(again.value("plus_tard/cle").toString(), "3");
    }

    // The restore takes the file the side file names, not the program folder's.
    WindowWithMachine second(instant_machine(), w.folder(), w.clock);
    ASSERT_TRUE(second.f->contextFiles->restituer(QFile::encodeName(sav).toStdString()));
    EXPECT_EQ(second.f->Frame2->Position[1]->text(), "100");

    // Without its side file a context restores as before, from the program folder.
    ASSERT_TRUE(QFile::remove(sav + ".grivo"));
    WindowWithMachine third(instant_machine(), w.folder(), w.clock);
    ASSERT_TRUE(third.f->contextFiles->restituer(QFile::encodeName(sav).toStdString()));
    EXPECT_EQ(third.f->Frame2->Position[1]->text(), "300");
}

// What a restore takes from the context's side file. Each row has a window punch nothing but
// save its context (reprise.sav, line 1 "Orgue.set", the program folder's, Position(1) 300)
// and gives it a side file its own way; a second window restores it. Another folder holds an
// Orgue.set and an Autre.set of Position(1) 100, and a folder whose name is not UTF-8 another
// such Orgue.set.
TEST(ContextSideFile, WhatTheRestoreTakes) {
    QTemporaryDir elsewhere;
    const std::string other = QFile::encodeName(elsewhere.path()).toStdString();
    SetValues hundred = run_set(WindowWithMachine::kPort);
    hundred["Position(1)"] = "100";
    const QByteArray set100 = set_file_bytes(hundred);
    ASSERT_TRUE(write_file(QDir(elsewhere.path()).filePath("Orgue.set"), set100));
    ASSERT_TRUE(write_file(QDir(elsewhere.path()).filePath("Autre.set"), set100));
    const std::string latin1 = other + "/\xe9"; // "é" in Latin-1
    ASSERT_EQ(::mkdir(latin1.c_str(), 0700), 0);
    // QTemporaryDir cannot take away a name that is not UTF-8.
    struct Gone {
        std::string folder;
        ~Gone() {
            ::unlink((folder + "/Orgue.set").c_str());
            ::rmdir(folder.c_str());
        }
    } gone{latin1};
    {
        std::ofstream out(latin1 + "/Orgue.set", std::ios::binary);
        out.write(set100.constData(), set100.size());
        ASSERT_TRUE(out.good());
    }
    const auto side = [](const std::string& parametres, int transposition = 0) {
        return [=](WindowWithMachine&, const QString& sav) {
            score::ConversionChoices c;
            c.transposition = transposition;
            ASSERT_TRUE(
                write_context_side(QFile::encodeName(sav).toStdString(), {parametres, c, {}, {}}));
        };
    };

    struct Row {
        const char* name;
        std::function<void(WindowWithMachine& w, const QString& sav)> make;
        const char* position; // Position(1) restored: whose parameter file was taken
        bool sansChoix;       // the book's choices not known
    };
    const Row rows[] = {
        {"the parameter file it names", side(other + "/Orgue.set"), "100", false},
        {"another file than line 1 names: the program folder's", side(other + "/Autre.set"), "300",
         false},
        {"a path that is not UTF-8", side(latin1 + "/Orgue.set"), "100", false},
        {"a transposition past 127 is no choice", side(other + "/Orgue.set", 128), "100", true},
        {"a transposition below -127 is no choice", side(other + "/Orgue.set", -128), "100", true},
        {"saved again under its name once the parameter file changed: not the side file before",
         [&](WindowWithMachine& w, const QString& sav) {
             w.dialogs.saveAnswers.push_back(sav);
             w.f->contextFiles->Sauve_contexte_Click();
             w.f->parameterFile->loadFile(other + "/Orgue.set");
             w.dialogs.saveAnswers.push_back(sav);
             w.f->contextFiles->Sauve_contexte_Click();
         },
         "100", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WindowWithMachine w;
        SetValues three = run_set(WindowWithMachine::kPort);
        three["Position(1)"] = "300";
        ASSERT_TRUE(w.loadSet(three));
        ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
        ASSERT_TRUE(
            w.f->contextFiles->sauvegarde_contexte().complete()); // the last side file written
        const QString sav = w.path("reprise.sav");
        ASSERT_TRUE(write_file(sav, file_bytes(w.path("Perfo_en_cours.sav"))));
        r.make(w, sav);

        WindowWithMachine second(instant_machine(), w.folder(), w.clock);
        ASSERT_TRUE(second.f->contextFiles->restituer(QFile::encodeName(sav).toStdString()))
            << second.f->Frame3->Label_defautP->text().toStdString();
        EXPECT_EQ(second.f->Frame2->Position[1]->text(), r.position);
        EXPECT_EQ(second.f->Frame3->Label_defautP->text().contains("Contexte sans transposition"),
                  r.sansChoix)
            << second.f->Frame3->Label_defautP->text().toStdString();
    }
}

TEST(ContextRestore, RefusesAHeldTrackWithoutItsEndAndALaterFileMissing) {
    WindowWithMachine w;
    ASSERT_TRUE(write_file(w.path("Orgue.set"), set_file_bytes(run_set(WindowWithMachine::kPort))));
    const QString midi = w.path("livre.mid");
    const std::string t = tune_file(short_tune());
    ASSERT_TRUE(write_file(midi, QByteArray(t.data(), qsizetype(t.size()))));
    run::Context c;
    c.fichier_param = "Orgue.set";
    c.position_y = "16";
    c.pistes.assign(29, score::Track{score::TrackState::Libre, ""});
    c.fichier_midi = QFile::encodeName(midi).toStdString();
    c.Liste_fichiers = {c.fichier_midi, "/nulle/part/suite.mid"};
    c.fichiers_restants = 2;
    const auto refused = [&](const run::Context& ctx, const char* message) {
        const std::string bytes = run::texte_contexte(ctx).octets;
        EXPECT_TRUE(
            write_file(w.path("reprise.sav"), QByteArray(bytes.data(), qsizetype(bytes.size()))));
        EXPECT_FALSE(
            w.f->contextFiles->restituer(QFile::encodeName(w.path("reprise.sav")).toStdString()));
        EXPECT_TRUE(w.f->Frame3->Label_defautP->text().contains(QString::fromUtf8(message)))
            << w.f->Frame3->Label_defautP->text().toStdString();
        EXPECT_FALSE(w.f->v.RestitutionEnCours);
        EXPECT_TRUE(w.frames().isEmpty()) << "nothing loaded, nothing connected";
    };
    refused(c, "Fichier Midi du contexte illisible : /nulle/part/suite.mid");
    c.Liste_fichiers = {c.fichier_midi};
    c.fichiers_restants = 1;
    c.pistes[3] = {score::TrackState::Tenue, ""};
    refused(c, "au lieu de la fin de la note tenue sur la piste 4");
}
