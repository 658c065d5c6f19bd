// Context files from the window, in process: the menu save and the automatic save write the
// same text, a cancelled dialog writes nothing, a save that cannot be written says so (and the
// run stays paused); a restore sets everything a context holds, and a context that does not
// fit is refused with nothing changed.

#include "book_plan.h"
#include "window_with_machine.h"

#include "app/backgrounds.h"
#include "run/context_file.h"
#include "run/run_state_keeper.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

// Contexts hold paths as bytes in the file system's encoding, so a QString path goes through here
// before it is stored in a context or compared with one.
std::string bytes_of(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A context for the window's folder: Orgue.set, n tracks free but track 2 held to step 107,
// the sequence `files` at `index`.
run::Context context_for(int n, const QStringList& files, int index) {
    // Needs n of at least 5, because pistes[4] is written below without a bounds check.
    run::Context c;
    c.fichier_param = "Orgue.set";
    c.position_y = "4700";
    c.nb_perforations = 321;
    c.pistes.assign(static_cast<std::size_t>(n), score::Track{score::TrackState::Libre, ""});
    // pistes counts from 0, so this is track 2, which the window shows as Note[2]; index 4 is
    // likewise track 5.
    c.pistes[1] = {score::TrackState::Tenue, " 0000107"};
    c.pistes[4] = {score::TrackState::Ndef, ""};
    for (const QString& f : files)
        c.Liste_fichiers.push_back(bytes_of(f));
    // at() throws on an index outside the list, so a wrong index stops the test here instead of
    // producing a broken context.
    c.fichier_midi = c.Liste_fichiers.at(static_cast<std::size_t>(index));
    c.index_fichier = static_cast<std::int16_t>(index);
    // The file in hand counts as remaining: with 3 files and index 1 this gives 2.
    c.fichiers_restants = static_cast<std::int32_t>(files.size()) - index;
    return c;
}

QByteArray text_of(const run::Context& c) {
    // The named copy keeps the bytes alive while QByteArray copies them; the size is passed so
    // that the length does not depend on a terminating zero.
    const std::string t = run::texte_contexte(c).octets;
    return QByteArray(t.data(), static_cast<qsizetype>(t.size()));
}

} // namespace

TEST(ContextSave, MenuAndAutomaticSaveWriteTheSameTextAndCancelWritesNothing) {
    WindowWithMachine w;
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    Form1& f = *w.f;

    // Before any run "Sauver Contexte" is not offered; its handler writes the same text all the
    // same. Cancelled: nothing written, "Avance" enabled.
    EXPECT_FALSE(f.menus->Sauve_contexte->isEnabled());
    // The handler is called directly because triggering a disabled QAction does nothing. No answer
    // is queued in saveAnswers, which stands for a cancelled dialog.
    f.contextFiles->Sauve_contexte_Click();
    EXPECT_EQ(w.dialogs.initialPaths.last(), w.path("morceau1.sav"));
    EXPECT_EQ(w.dialogs.filters.last(), "Fichiers (*.sav)|*.sav|Tous (*.*)|*.*|");
    EXPECT_TRUE(f.Frame3->Avance->isEnabled());
    EXPECT_TRUE(QDir(w.folder()).entryList({"*.sav"}).isEmpty());

    // Before any run no track was reset: every pair is "ndef" and an empty end.
    w.dialogs.saveAnswers.push_back(w.path("choisi.sav"));
    f.contextFiles->Sauve_contexte_Click();
    // The automatic save goes to Perfo_en_cours.sav without a dialog; it must have succeeded
    // before the two files are compared byte for byte.
    ASSERT_TRUE(f.contextFiles->sauvegarde_contexte().complete());
    const QByteArray chosen = file_bytes(w.path("choisi.sav"));
    EXPECT_EQ(chosen, file_bytes(w.path("Perfo_en_cours.sav")));
    const QList<QByteArray> lines = chosen.split('\n');
    // Three header lines, two lines for each of 29 tracks, then the MIDI path, index and remaining
    // count, one line for the single listed file, and two pieces from the closing blank line and
    // the split after the last newline: 67. The assertion also protects the fixed indexes below.
    ASSERT_EQ(lines.size(), 3 + 58 + 3 + 1 + 2) << "65 lines, the empty last one, then nothing";
    EXPECT_EQ(lines[0], "Orgue.set\r");
    EXPECT_EQ(lines[1], "0\r") << "compteurXY(1) shows the Y counter from the start";
    EXPECT_EQ(lines[3], "ndef\r");
    EXPECT_EQ(lines[4], "\r");
    // The tracks fill indexes 3 to 60, so the MIDI path falls at 3 + 58 = 61.
    EXPECT_EQ(lines[61], QFile::encodeName(w.midiPath(0)) + "\r");
    EXPECT_EQ(lines[62], " 0\r");
    EXPECT_EQ(lines[63], " 1\r");
    EXPECT_EQ(lines[65], "\r");
    EXPECT_TRUE(chosen.endsWith("\r\n\r\n"));

    // A file that cannot be written: the operator is told, where he is.
    w.dialogs.saveAnswers.push_back(w.path("absent/choisi.sav"));
    f.contextFiles->Sauve_contexte_Click();
    // Must be an ASSERT, since last() may not be called on an empty list.
    ASSERT_FALSE(w.dialogs.messages.isEmpty());
    EXPECT_TRUE(
        w.dialogs.messages.last().startsWith("Contexte non sauvegardé : écriture impossible"))
        << w.dialogs.messages.last().toStdString();
    EXPECT_EQ(f.Frame3->Label_defautP->text(), w.dialogs.messages.last());
}

TEST(ContextSave, AnAutomaticSaveThatFailsKeepsTheRunPausedAndSaysSo) {
    // This script makes the punching cycle fail, which takes the run into its pause, where the
    // automatic save is attempted.
    WindowWithMachine w(instant_machine([] {
        sim::FaultScript f;
        f.c_poincon = 2;
        return f;
    }()));
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    ASSERT_TRUE(QDir(w.folder()).mkdir("Perfo_en_cours.sav")); // a folder: no file can go there
    RunWatch watch(*w.f);
    QString service;
    bool quitted = false;
    // The label is read inside the pause, before the end of the run can replace its text.
    // Triggering quitter is what lets the paused run finish so that perforer() returns.
    watch.inPauseLoop = [&] {
        service = w.f->Frame3->Label_defautP->text();
        EXPECT_EQ(w.f->runState->arrete(), true);
        quitted = true;
        w.f->menus->quitter->trigger();
    };
    w.perforer();
    // Without this check the expectations inside the callback would pass unnoticed if the pause
    // were never reached.
    ASSERT_TRUE(quitted) << "the run waited in its pause loop";
    EXPECT_EQ(service, "Erreur cycle de perforation - Contexte non sauvegardé : écriture "
                       "impossible de " +
                           w.path("Perfo_en_cours.sav"));
    // The leading 0 marks a run that did not complete; a completed one is recorded with 1.
    EXPECT_EQ(watch.ended, QStringList({"0 Perforation interrompue"}));
}

TEST(ContextRestore, SetsTheTracksTheSequenceAndTheStartBound) {
    WindowWithMachine w;
    // The parameter file is written but not loaded: the restore has to load it itself, which the
    // open port checks further down.
    ASSERT_TRUE(write_file(w.path("Orgue.set"), set_file_bytes(run_set(WindowWithMachine::kPort))));
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        files << w.path(QStringLiteral("livre%1.mid").arg(i));
        // The third value of the first note runs 60, 61, 62, so the three files differ in content.
        const std::string t = tune_file({{100, 30, 60 + i}, {80000, 30, 62}});
        ASSERT_TRUE(write_file(files.last(), QByteArray(t.data(), qsizetype(t.size()))));
    }
    ASSERT_TRUE(write_file(w.path("reprise.sav"), text_of(context_for(29, files, 1))));
    RunWatch watch(*w.f);
    ASSERT_TRUE(w.f->contextFiles->restituer(bytes_of(w.path("reprise.sav"))));
    Form1& f = *w.f;
    EXPECT_TRUE(watch.service.contains("Ouverture d'un fichier Midi"));
    EXPECT_TRUE(f.SComm1->isOpen());
    EXPECT_TRUE(f.v.RestitutionEnCours);
    EXPECT_TRUE(f.runState->avanceSuspendue());
    EXPECT_EQ(f.v.nb_perforations, 321);
    EXPECT_EQ(f.scoreImport->sequence.index_fichier, 1);
    EXPECT_EQ(f.scoreImport->sequence.fichiers_restants, 2);
    EXPECT_EQ(f.Frame3->Liste_fichiers->count(), 3);
    EXPECT_EQ(f.scoreImport->valeurs.fichier_midi, bytes_of(files[1])) << "line 2n + 4";
    EXPECT_EQ(f.Frame3->Label4->text(), files[1]);
    EXPECT_EQ(background(f.Frame2->Note[2]), QColor(255, 0, 0));
    EXPECT_EQ(f.Frame2->Note[2]->toolTip(), " 0000107");
    EXPECT_EQ(background(f.Frame2->Note[1]), QColor(255, 255, 255));
    EXPECT_EQ(background(f.Frame2->Note[5]), QColor(255, 255, 255)) << "ndef restores free";
    // 4,700 steps of 13.8333 ms: 65,016 ms, 1 mn 5 s.
    EXPECT_EQ(f.Frame3->Text7->text(), "65016");
    // 65,016 ms is 65 whole seconds, shown as 1 minute and 5 seconds.
    EXPECT_EQ(f.Frame3->Deb_perf_mn->text(), "1");
    EXPECT_EQ(f.Frame3->Deb_perf_sec->text(), "5");
    // Text7 has lost the fraction of a millisecond: 65,016 / 13.8333 gives about 4,699.96, so the
    // exact step cannot be recovered from it and has to be kept separately.
    EXPECT_EQ(f.contextFiles->pasRestitue(), 4700.0) << "the step itself, not only Text7";
}

// One context that must be refused. The text is built by a function because the file paths depend
// on the window's folder, which exists only once the test body is running.
struct Refusal {
    // Also becomes the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::function<QByteArray(const QStringList& files)> context;
    const char* message; // in the service message
};

// GoogleTest finds this by argument lookup and prints the case name on failure instead of the raw
// bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

class ContextRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ContextRefusal, ChangesNothing) {
    const Refusal& c = GetParam();
    WindowWithMachine w;
    ASSERT_TRUE(write_file(w.path("Orgue.set"), set_file_bytes(run_set(WindowWithMachine::kPort))));
    const QString midi = w.path("livre.mid");
    const std::string t = tune_file(short_tune());
    ASSERT_TRUE(write_file(midi, QByteArray(t.data(), qsizetype(t.size()))));
    ASSERT_TRUE(write_file(w.path("reprise.sav"), c.context({midi})));
    Form1& f = *w.f;
    // Read before the attempt, so that the last expectation can show the display is unchanged.
    const QString tracks = f.Frame4->NbpasY->text();
    w.dialogs.openAnswers.push_back({w.path("reprise.sav")});
    // Goes through the menu and the queued dialog answer, unlike the restore test above, which
    // calls restituer with a path.
    f.menus->Restitue_contexte->trigger();

    EXPECT_TRUE(f.Frame3->Label_defautP->text().contains(QString::fromUtf8(c.message)))
        << f.Frame3->Label_defautP->text().toStdString();
    EXPECT_FALSE(f.v.RestitutionEnCours);
    EXPECT_FALSE(f.runState->avanceSuspendue());
    EXPECT_TRUE(f.v.fichier_param.empty()) << "no parameter file was loaded";
    EXPECT_FALSE(f.SComm1->isOpen());
    // Loading a parameter file would open the port and talk to the machine, so an empty frame list
    // shows the refusal came before that.
    EXPECT_TRUE(w.frames().isEmpty());
    EXPECT_EQ(f.Frame3->Liste_fichiers->count(), 0);
    EXPECT_FALSE(f.Frame3->Command11->isEnabled());
    EXPECT_EQ(f.v.nb_perforations, 0);
    EXPECT_EQ(f.Frame4->NbpasY->text(), tracks);
}

INSTANTIATE_TEST_SUITE_P(
    Window, ContextRefusal,
    ::testing::Values(
        Refusal{
            "moreTracksThanTheInstrument",
            [](const QStringList& files) { return text_of(context_for(30, files, 0)); },
            "reprise.sav : Fichier de contexte non conforme : ligne 62 « 15 » au lieu du chemin"},
        Refusal{"fewerTracksThanTheInstrument",
                [](const QStringList& files) { return text_of(context_for(28, files, 0)); },
                "reprise.sav : Fichier de contexte non conforme : ligne 60"},
        Refusal{"tooShort",
                [](const QStringList& files) {
                    QByteArray t = text_of(context_for(29, files, 0));
                    // The path stays on its proper line and the index, remaining count and file
                    // list are gone, so the refusal can come only from the missing end.
                    return t.left(t.indexOf("\r\n 0\r\n")); // cut after the MIDI path
                },
                "reprise.sav : Fichier de contexte incomplet"},
        Refusal{"parameterFileMissing",
                [](const QStringList& files) {
                    run::Context c = context_for(29, files, 0);
                    // The rest of the context stays valid, which leaves the absent parameter file
                    // as the sole reason to refuse.
                    c.fichier_param = "Absent.set";
                    return text_of(c);
                },
                "Fichier de paramètres du contexte illisible : "},
        Refusal{"midiFileMissing",
                [](const QStringList& files) {
                    run::Context c = context_for(29, files, 0);
                    c.fichier_midi = "/nulle/part/livre.mid";
                    // The list is changed along with the path so that the two still agree at index
                    // 0, and the refusal is about the unreadable file rather than a mismatch.
                    c.Liste_fichiers = {c.fichier_midi};
                    return text_of(c);
                },
                "Fichier Midi du contexte illisible : /nulle/part/livre.mid"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });
