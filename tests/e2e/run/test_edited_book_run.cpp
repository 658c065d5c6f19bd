// An edited book punched on the machine model in process: "Perforer" first asks to save it as a
// book file (cancelled: no run), then punches that file, the file in hand, hole for hole as its
// plan (the edited plan) says, in order; no edit while the run is under way.

#include "book_plan.h"
#include "window_with_machine.h"

#include "app/run_progress.h"
#include "score/book_editor.h"
#include "score/book_view.h"

#include <QAction>
#include <QFile>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

TEST(EditedBookRun, PerforerSavesTheEditedBookFirstAndPunchesItHoleForHole) {
    WindowWithMachine w;
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.openMidi(tune_file(tune50())));
    Form1& f = *w.f;
    BookEditor& editor = *f.Apercu_carton->Editeur;
    const score::PunchList today = f.scoreImport->valeurs.PunchList;

    // Two notes moved 4 steps later, one deleted, one added on track 3, a passage pasted.
    editor.selectionner({1, 5});
    ASSERT_EQ(editor.deplacer(4, 0), QString());
    editor.selectionner({2});
    ASSERT_EQ(editor.supprimer(), QString());
    ASSERT_EQ(editor.ajouter(3, 30, 45), QString());
    editor.selectionner({0, 1, 2});
    ASSERT_EQ(editor.copier(), QString());
    editor.setPasCourant(900);
    ASSERT_EQ(editor.coller(), QString());
    const score::PunchList edited = f.scoreImport->valeurs.PunchList;
    ASSERT_NE(edited.entries(), today.entries());

    // The save dialog cancelled: no run, the edits kept.
    RunWatch cancelled(f);
    w.perforer();
    EXPECT_EQ(cancelled.started, 0);
    EXPECT_EQ(w.dialogs.filters.back(), "Fichiers (*.mid)|*.mid|Tous (*.*)|*.*|")
        << "asked to save";
    EXPECT_TRUE(editor.modifie());
    EXPECT_EQ(w.holes(), QStringList());

    const QString book = w.path("Air-livre.mid");
    w.dialogs.saveAnswers.push_back(book);
    RunWatch watch(f);
    QString refusal;
    QObject::connect(f.progress, &RunProgress::runStarted,
                     [&] { refusal = editor.deplacer(1, 0); });
    w.perforer();
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(refusal, "Carton non modifiable pendant une perforation");
    EXPECT_TRUE(QFile::exists(book));
    EXPECT_EQ(f.scoreImport->valeurs.fichier_midi, book.toStdString()) << "the file in hand";
    EXPECT_EQ(f.scoreImport->valeurs.PunchList.entries(), edited.entries());
    EXPECT_EQ(w.holes(), whole_book(edited)) << "hole for hole, in order";
}
