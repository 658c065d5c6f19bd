// "Enregistrer le carton sous..." of the book view (Ctrl+Maj+S, that window's key): the book on
// screen written as a book file, the file grivo-cli livre writes with the same choices, which
// opens like any MIDI file to the same plan with no choice; the main window's Ctrl+S and Ctrl+C
// keep their meaning; what cannot be saved is told in French.

#include "../../core/support/part_tunes.h"
#include "cli_run.h"
#include "config/parameter_file.h"
#include "config/settings_fields.h"
#include "import_session.h"
#include "score/book_view.h"
#include "score/perforation_panel.h"
#include "score/tune_choices.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The tune of four parts opened, its book view shown and active.
struct SaveSession : ImportSession {
    QString midi;
    SaveSession() {
        midi = write("Parties.mid", part_tune());
        open(midi);
        view()->ouvrir();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view()));
    }
    BookView* view() { return f.Apercu_carton; }
    void open(const QString& path) {
        dialogs.openAnswers.push_back({path});
        f.scoreImport->Ouvre_midi_Click();
    }
    // The plan and the service line, as grivo-cli plan prints its first lines.
    std::string shown() {
        return (items(f.Frame3->List3) << f.Frame3->Label_defautP->text()).join('\n').toStdString();
    }
    // Keys go to the active window, as from the operator's keyboard.
    void key(QWidget* w, int k, Qt::KeyboardModifiers m) {
        w->activateWindow();
        QApplication::setActiveWindow(w);
        EXPECT_EQ(QApplication::activeWindow(), w);
        QTest::keyClick(w, Qt::Key(k), m);
        clock->avance(1000);
    }
};

} // namespace

TEST(BookSave, CtrlShiftSWritesTheBookGrivoCliWritesAndItOpensToTheSamePlan) {
    SaveSession s;
    // A parameter file loaded: the instrument named, the notes named as Check3 says.
    const QString set = s.dir.filePath("Orgue.set");
    s.dialogs.saveAnswers.push_back(set);
    s.f.parameterFile->Sauve_param_Click();
    s.f.parameterFile->loadFile(QFile::encodeName(set).toStdString());
    s.open(s.midi);
    ASSERT_TRUE(s.view()->arrangerAutomatiquement());
    s.clock->avance(1000);
    const std::string arranged = s.shown();
    ASSERT_NE(arranged, "");

    const QString book = s.dir.filePath("Parties-livre.mid");
    s.dialogs.saveAnswers.push_back(book);
    s.key(s.view(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s.dialogs.initialPaths.back(), book) << "beside the tune, never the tune itself";
    EXPECT_EQ(s.dialogs.filters.back(), "Fichiers (*.mid)|*.mid|Tous (*.*)|*.*|");
    EXPECT_EQ(s.view()->statusBar()->currentMessage(), "Carton enregistré : " + book);
    EXPECT_TRUE(s.dialogs.messages.isEmpty()) << s.dialogs.messages.join('\n').toStdString();

    // The command line writes the same bytes for the same tune and choices.
    const QString cli = s.dir.filePath("cli.mid");
    const CliRun r = run_cli({"livre", s.midi, "--parametres", set, "--auto", "--midi", cli});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, cli.toStdString() + "\n");
    EXPECT_EQ(bytes_of(book), bytes_of(cli));

    // Opened like any MIDI file: the same plan and service line, with no choice.
    s.open(book);
    EXPECT_EQ(s.f.Frame3->Label4->text(), book);
    EXPECT_EQ(s.shown(), arranged);
    EXPECT_EQ(s.f.scoreImport->valeurs.choix, score::ConversionChoices{});
    EXPECT_FALSE(s.view()->Annuler->isEnabled()) << "a new tune, a new history";
    // Saved again from itself, under its own name: the same notes, now with no choice.
    s.dialogs.saveAnswers.push_back(book);
    s.view()->Enregistrer_carton->trigger();
    EXPECT_EQ(s.dialogs.initialPaths.back(), book);
    s.open(book);
    EXPECT_EQ(s.shown(), arranged);
}

TEST(BookSave, TheMainWindowsCtrlSAndCtrlCKeepTheirMeaning) {
    SaveSession s;
    s.f.show();
    s.f.menus->fenetre_notes->trigger(); // "Sauver Paramètres" is enabled once a page is shown
    s.f.menus->fenetre_perforation->trigger();
    ASSERT_TRUE(s.f.menus->Sauve_param->isEnabled());
    s.f.menus->Sauve_contexte->setEnabled(true); // as after a first run
    // Every dialog cancelled: only which one opened counts.
    const qsizetype before = s.dialogs.filters.size(); // the MIDI file's
    s.key(&s.f, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s.dialogs.filters.size(), before) << "the book view's key, not the main window's";
    s.key(&s.f, Qt::Key_S, Qt::ControlModifier);
    s.key(&s.f, Qt::Key_C, Qt::ControlModifier);
    // In the book view, Ctrl+Maj+S is its own.
    s.key(s.view(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s.dialogs.filters.mid(before),
              (QStringList{"Fichiers (*.set)|*.set|Tous (*.*)|*.*|",
                           "Fichiers (*.sav)|*.sav|Tous (*.*)|*.*|",
                           "Fichiers (*.mid)|*.mid|Tous (*.*)|*.*|"}));
}

TEST(BookSave, WhatCannotBeSavedIsToldAndNothingIsWritten) {
    {
        ImportSession empty;
        EXPECT_FALSE(empty.f.Apercu_carton->enregistrerCarton(empty.dir.filePath("x.mid")));
        EXPECT_EQ(empty.dialogs.messages, QStringList{"Rien à enregistrer : aucun carton"});
        EXPECT_FALSE(QFile::exists(empty.dir.filePath("x.mid")));
    }
    SaveSession s;
    const QString nowhere = s.dir.filePath("absent/livre.mid");
    EXPECT_FALSE(s.view()->enregistrerCarton(nowhere));
    EXPECT_EQ(s.dialogs.messages.takeLast(),
              "Carton non enregistré : écriture impossible de " + nowhere);

    // A scale whose tracks 6 and 9 both play 60, which the tune plays (no parameter file
    // loaded: the note has no name yet).
    s.f.fields->edit("Note(9)")->setText("60");
    s.open(s.midi);
    const QString book = s.dir.filePath("livre.mid");
    EXPECT_FALSE(s.view()->enregistrerCarton(book));
    EXPECT_EQ(s.dialogs.messages.takeLast().toStdString(),
              "Fichier du carton impossible : les pistes 6 et 9 jouent la même note (60), "
              "qu'un fichier Midi ne distingue pas");
    EXPECT_FALSE(QFile::exists(book));
}

TEST(BookSave, TheChoicesRememberedForThePathAreForgotten) {
    SaveSession s;
    const std::string today = s.shown();
    const QString book = s.dir.filePath("livre.mid");
    // A tune of that name was once transposed.
    score::ConversionChoices old;
    old.transposition = 5;
    s.f.tuneChoices->retenir(book.toStdString(), old);
    ASSERT_TRUE(s.view()->enregistrerCarton(book));
    EXPECT_EQ(s.f.tuneChoices->retenus(book.toStdString()), score::ConversionChoices{});
    s.open(book);
    EXPECT_EQ(s.shown(), today);
}
