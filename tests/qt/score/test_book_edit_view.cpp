// The book view as an editor, in the window on virtual time: a drag along a track adds a note
// and Ctrl+Z takes it away (the plan, the menu's texts and the choices follow); keys move,
// copy and paste, and the edited book saved and opened again gives the same plan; the main
// window's Ctrl+C still saves the context; no edit while the book is read-only; unsaved edits
// asked about before the view closes, another tune opens or the program quits.

#include "import_session.h"
#include "score/book_canvas.h"
#include "score/book_editor.h"
#include "score/book_view.h"
#include "score/perforation_panel.h"
#include "score/tune_choices.h"

#include <QAction>
#include <QStatusBar>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <functional>

using namespace grivo;
using namespace grivo::test;

namespace {

// Three notes of one channel: 60 from 1 s, 62 from 1.6 s, 64 from 2.2 s, 400 ms each.
std::string three_notes() {
    score::SmfBuilder b(0, 500);
    std::uint32_t wait = 1000;
    for (int n : {60, 62, 64}) {
        b.noteOn(wait, 1, n, 100);
        b.noteOff(400, 1, n);
        wait = 200;
    }
    b.endOfTrack();
    return b.bytes();
}

constexpr const char* kQuestion = "Le carton a été modifié. Enregistrer les modifications ?";
// The buttons of that question: "Oui", "Non", "Annuler".
constexpr int kOui = 0, kNon = 1, kAnnuler = 2;

struct EditSession : ImportSession {
    QString midi;
    EditSession() {
        midi = write("Air.mid", three_notes());
        open(midi);
        view()->resize(900, 700);
        view()->ouvrir();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view()));
    }
    BookView* view() { return f.Apercu_carton; }
    BookEditor* editor() { return view()->Editeur; }
    QWidget* canvas() { return view()->Carton->viewport(); }
    void open(const QString& path) {
        dialogs.openAnswers.push_back({path});
        f.scoreImport->Ouvre_midi_Click();
    }
    QStringList plan() const { return items(f.Frame3->List3); }
    void key(QWidget* w, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QTest::keyClick(w, Qt::Key(k), m);
        clock->avance(100);
    }
    // A press at track `piste`, step `pas`, moved along to the steps of `vers`, released there.
    void drag(int piste, long pas, std::initializer_list<std::pair<int, long>> vers,
              Qt::KeyboardModifiers m = Qt::NoModifier) {
        const BookCanvas* c = view()->Carton;
        QTest::mousePress(canvas(), Qt::LeftButton, m, c->pointDe(piste, pas));
        QPoint last = c->pointDe(piste, pas);
        for (const auto& [p, s] : vers) {
            last = c->pointDe(p, s);
            QMouseEvent move(QEvent::MouseMove, last, canvas()->mapToGlobal(last), Qt::NoButton,
                             Qt::LeftButton, m);
            QApplication::sendEvent(canvas(), &move);
        }
        QTest::mouseRelease(canvas(), Qt::LeftButton, m, last);
    }
    // Each note as (pitch, first step, last step).
    std::vector<std::tuple<int, long, long>> notes() {
        std::vector<std::tuple<int, long, long>> out;
        for (const score::BookNote& n : editor()->notes())
            out.emplace_back(n.note, score::premier_pas(n), score::dernier_pas(n));
        return out;
    }
};

} // namespace

TEST(BookEditView, ADragAddsANoteAndCtrlZTakesItAway) {
    EditSession s;
    const QStringList before = s.plan();
    const auto notes = s.notes();
    ASSERT_EQ(notes.size(), 3u);
    const auto [pitch, first, last] = notes.front();
    ASSERT_EQ(pitch, 60);
    ASSERT_TRUE(s.view()->Arranger->isEnabled());

    // Alt and a drag along track 8 from the first note's first step to its last: a note of 64.
    s.drag(8, first, {{8, first + 4}, {8, last}}, Qt::AltModifier);
    EXPECT_EQ(s.notes().size(), 4u) << s.view()->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(s.notes().back(), std::make_tuple(64, first, last));
    EXPECT_EQ(s.editor()->selection(), std::vector<std::size_t>{3}) << "the note added";
    const QStringList added = s.plan();
    EXPECT_NE(added, before);
    EXPECT_GT(added.size(), before.size());
    EXPECT_EQ(s.view()->Annuler->text(), "Annuler : Ajouter une note");
    EXPECT_FALSE(s.view()->Arranger->isEnabled()) << "the choices are frozen once edited";
    EXPECT_EQ(s.view()->Arranger->toolTip().toStdString(),
              "Choix figés : le carton a été modifié (Annuler jusqu'avant la première "
              "modification pour les changer)");
    EXPECT_TRUE(s.editor()->modifie());

    s.key(s.view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.plan(), before) << "the tune's own plan again";
    EXPECT_EQ(s.notes(), notes);
    EXPECT_FALSE(s.valeurs().notes_editees);
    EXPECT_TRUE(s.view()->Arranger->isEnabled());
    EXPECT_EQ(s.view()->Retablir->text(), "Rétablir : Ajouter une note");
    s.key(s.view(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(s.plan(), added);
}

// List3 replaces only the rows an edit changed: after edits that add rows, take rows away,
// change rows in place, and their undos, it shows the plan row for row.
TEST(BookEditView, TheListShowsThePlanAfterEachEditAndUndo) {
    EditSession s;
    const auto shown = [&s] {
        QStringList plan;
        for (const std::string& e : s.valeurs().PunchList.entries())
            plan << QString::fromStdString(e);
        return plan;
    };
    const QStringList before = s.plan();
    ASSERT_EQ(before, shown());
    const long fin = std::get<2>(s.notes().back());
    struct Case {
        const char* what;
        std::function<QString()> edit;
    };
    const std::vector<Case> cases = {
        {"the first note moved",
         [&] {
             s.editor()->selectionner({0});
             return s.editor()->deplacer(1, 0);
         }},
        {"all pasted in the middle",
         [&] {
             s.editor()->toutSelectionner();
             s.editor()->copier();
             s.editor()->setPasCourant(fin / 2);
             return s.editor()->coller();
         }},
        {"all pasted after the end",
         [&] {
             s.editor()->setPasCourant(fin + 20);
             return s.editor()->coller();
         }},
        {"the second note deleted",
         [&] {
             s.editor()->selectionner({1});
             return s.editor()->supprimer();
         }},
        {"the last note lengthened",
         [&] {
             s.editor()->selectionner({s.notes().size() - 1});
             return s.editor()->changerFin(6);
         }},
        {"time inserted",
         [&] {
             s.editor()->setPasCourant(fin / 3);
             return s.editor()->insererTemps(7);
         }},
    };
    std::vector<QStringList> after;
    for (const Case& c : cases) {
        ASSERT_EQ(c.edit(), QString()) << c.what;
        EXPECT_EQ(s.plan(), shown()) << c.what;
        after.push_back(s.plan());
    }
    for (std::size_t i = cases.size(); i-- > 0;) {
        EXPECT_EQ(s.plan(), after[i]) << cases[i].what;
        ASSERT_TRUE(s.view()->annuler()) << cases[i].what;
        EXPECT_EQ(s.plan(), shown()) << cases[i].what << ", undone";
    }
    EXPECT_EQ(s.plan(), before);
}

TEST(BookEditView, ADragMovesTheSelectionInOneStepAndTheSavedBookOpensToTheSamePlan) {
    EditSession s;
    const auto notes = s.notes();
    const auto [pitch, first, last] = notes[1];
    // A click selects the note of 62 (track 7); dragged 5 steps later and one track on, it is
    // one step of the stack.
    s.drag(7, first + 1, {{7, first + 2}, {7, first + 4}, {8, first + 6}});
    EXPECT_EQ(s.notes()[1], std::make_tuple(64, first + 5, last + 5));
    EXPECT_EQ(s.view()->Annuler->text(), "Annuler : Déplacer 1 note");
    EXPECT_EQ(s.view()->Pile_annulation->count(), 1);
    EXPECT_TRUE(s.view()->Info_trou->text().contains("piste 8"))
        << s.view()->Info_trou->text().toStdString();

    // Keys: one step earlier, copied and pasted at step 300 (the step of the last click).
    s.key(s.view(), Qt::Key_Up);
    EXPECT_EQ(s.notes()[1], std::make_tuple(64, first + 4, last + 4));
    s.key(s.view(), Qt::Key_C, Qt::ControlModifier);
    s.editor()->setPasCourant(300);
    s.key(s.view(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(s.notes().size(), 4u);
    EXPECT_EQ(s.notes()[3], std::make_tuple(64, 300L, 300 + (last - first)));
    EXPECT_EQ(s.view()->Annuler->text(), "Annuler : Coller 1 note");
    // Everything selected and deleted, Escape with nothing selected does nothing.
    s.key(s.view(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(s.editor()->selection().size(), 4u);
    s.key(s.view(), Qt::Key_Escape);
    EXPECT_TRUE(s.editor()->selection().empty());
    const QStringList edited = s.plan();

    // Saved and opened again: the same plan, its own history.
    const QString book = s.dir.filePath("Air-livre.mid");
    ASSERT_TRUE(s.view()->enregistrerCarton(book));
    EXPECT_FALSE(s.editor()->modifie());
    s.open(book);
    EXPECT_EQ(s.valeurs().fichier_midi, book.toStdString());
    EXPECT_EQ(s.plan(), edited);
    EXPECT_FALSE(s.editor()->edite());
    EXPECT_TRUE(s.dialogs.questions.isEmpty()) << "saved: nothing to ask";
}

TEST(BookEditView, CtrlCCopiesInTheBookViewAndSavesTheContextInTheMainWindow) {
    EditSession s;
    s.f.show();
    s.f.menus->Sauve_contexte->setEnabled(true); // as after a first run
    const qsizetype before = s.dialogs.filters.size();
    s.editor()->selectionner({0});
    s.key(s.view(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(s.dialogs.filters.size(), before) << "the book view's copy, no dialog";
    EXPECT_TRUE(s.view()->Coller->isEnabled());
    s.key(&s.f, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(s.dialogs.filters.mid(before), QStringList{"Fichiers (*.sav)|*.sav|Tous (*.*)|*.*|"});
}

TEST(BookEditView, NoEditWhileTheBookIsReadOnly) {
    EditSession s;
    s.editor()->selectionner({0});
    const QStringList before = s.plan();
    // A run under way.
    emit s.f.progress->runStarted(s.midi, 0, 1, 0, 1000);
    EXPECT_EQ(s.editor()->supprimer(), "Carton non modifiable pendant une perforation");
    EXPECT_FALSE(s.view()->Supprimer_notes->isEnabled());
    s.drag(8, 20, {{8, 30}}, Qt::AltModifier);
    EXPECT_EQ(s.plan(), before);
    emit s.f.progress->runEnded(true, "1 Perforation terminée");
    EXPECT_TRUE(s.view()->Supprimer_notes->isEnabled());
    // A restored context, until its run ends.
    s.f.v.RestitutionEnCours = true;
    EXPECT_EQ(s.editor()->deplacer(1, 0).toStdString(),
              "Carton non modifiable : le contexte restitué reprend le carton tel qu'il a été "
              "commencé");
    EXPECT_EQ(s.plan(), before);
    s.f.v.RestitutionEnCours = false;
    EXPECT_EQ(s.editor()->deplacer(1, 0), QString());
    EXPECT_NE(s.plan(), before);
}

TEST(BookEditView, UnsavedEditsAreAskedAboutBeforeTheyAreDropped) {
    EditSession s;
    s.editor()->selectionner({0});
    ASSERT_EQ(s.editor()->supprimer(), QString());
    const QStringList edited = s.plan();
    const QString other = s.write("Autre.mid", chord({60, 62}));

    // Closing the view: Annuler stays, Non closes.
    s.dialogs.choiceAnswers = {kAnnuler, kNon};
    s.view()->close();
    EXPECT_TRUE(s.view()->isVisible());
    s.view()->close();
    EXPECT_FALSE(s.view()->isVisible());
    // Another tune: Annuler keeps the book in hand, unread.
    s.dialogs.choiceAnswers = {kAnnuler};
    s.open(other);
    EXPECT_EQ(s.valeurs().fichier_midi, s.midi.toStdString());
    EXPECT_EQ(s.plan(), edited);
    // Quitting: Annuler stays.
    s.dialogs.choiceAnswers = {kAnnuler};
    s.f.menus->quitter->trigger();
    EXPECT_FALSE(s.f.exitSequence->started());
    // Oui: saved first (the save dialog cancelled: nothing is dropped).
    s.dialogs.choiceAnswers = {kOui};
    s.open(other);
    EXPECT_EQ(s.valeurs().fichier_midi, s.midi.toStdString());
    const QString book = s.dir.filePath("Air-livre.mid");
    s.dialogs.choiceAnswers = {kOui};
    s.dialogs.saveAnswers = {book};
    s.open(other);
    EXPECT_EQ(s.valeurs().fichier_midi, other.toStdString());
    EXPECT_TRUE(QFile::exists(book));
    EXPECT_EQ(s.dialogs.questions, QStringList(6, kQuestion));
}

TEST(BookEditView, ABookOpensWithTheNotesGivenSelected) {
    EditSession s;
    const QString book = s.dir.filePath("Air-livre.mid");
    ASSERT_TRUE(s.view()->enregistrerCarton(book));
    const std::vector<score::BookNote> notes = s.editor()->notes();
    const QStringList plan = s.plan();
    ASSERT_TRUE(s.view()->ouvrirLivre(notes, book, {0, 2}));
    EXPECT_EQ(s.valeurs().fichier_midi, book.toStdString());
    EXPECT_EQ(s.editor()->selection(), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(s.plan(), plan);
    EXPECT_FALSE(s.editor()->modifie()) << "the file holds the book";
}
