// The window "Aperçu du carton": opened by F4 and by a double-click on Label9, the book of the
// last conversion with the notes outside the scale, the run followed from RunProgress (holes
// change colour, the head is shown and followed, holes and cardboard left), a click on a hole,
// zoom by keys and wheel, fit to width, and a new picture when a setting changes.

#include "app/message_journal.h"
#include "app/run_progress.h"
#include "clock_wait.h"
#include "config/parameter_file.h"
#include "import_session.h"
#include "run/run_state_keeper.h"
#include "score/book_canvas.h"
#include "score/book_model.h"
#include "score/book_view.h"
#include "score/perforation_panel.h"
#include "score/run_follow.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr int kWaitMs = 5000;

// A window with the tune converted: note 60 (track 6) from 1000 ms for 500 ms, a slot from
// step 74 to 107 punched 12 times; note 61, which the default scale lacks.
struct ViewSession : ImportSession {
    BookView* view() { return f.Apercu_carton; }
    BookCanvas* canvas() { return f.Apercu_carton->Carton; }
    const score::BookGeometry& g() { return f.bookModel->geometrie(); }

    void convert(const QStringList& names) {
        QStringList paths;
        for (const QString& n : names)
            paths << write(n, chord({60, 61}));
        dialogs.openAnswers.push_back(paths);
        f.optionReactions->construction_nom_note(); // as a parameter file load does
        f.scoreImport->Ouvre_midi_Click();
    }
    // Where a punch of the geometry is on the screen.
    QPoint on_screen(const score::Punch& p) { return canvas()->versEcran(QPointF(p.x_mm, p.y_mm)); }
};

} // namespace

TEST(BookView, OpenedByF4AndByADoubleClickOnTheEntryCount) {
    ViewSession s;
    s.f.show();
    EXPECT_TRUE(s.view()->isHidden());
    EXPECT_EQ(s.view()->windowTitle(), "Aperçu du carton");
    s.f.menus->apercu_carton->trigger();
    EXPECT_TRUE(s.view()->isVisible());
    s.view()->close();
    QTest::mouseDClick(s.f.Frame3->Label9, Qt::LeftButton);
    EXPECT_TRUE(s.view()->isVisible());
    // Before any conversion: an empty cardboard, no hole, and no word of bounds that no
    // conversion has set yet.
    EXPECT_TRUE(s.g().punches.empty());
    EXPECT_EQ(s.view()->Liste_hors_gamme->count(), 0);
    const QString resume = s.view()->Resume_carton->text();
    EXPECT_NE(resume.indexOf("Aucun fichier Midi"), -1) << resume.toStdString();
    EXPECT_EQ(resume.indexOf("Durée d'un pas"), -1) << resume.toStdString();
}

TEST(BookView, TheConvertedBookWithItsHolesAndTheNotesOutsideTheScale) {
    ViewSession s;
    s.convert({"air.mid"});
    s.view()->ouvrir();
    const score::BookGeometry& g = s.g();
    ASSERT_TRUE(g.ok());
    ASSERT_EQ(g.punches.size(), 12u);
    EXPECT_EQ(g.punches.front().track, 6);
    EXPECT_EQ(g.punches.front().step, 74);
    EXPECT_EQ(g.punches.back().step, 107);
    ASSERT_EQ(g.openings.size(), 1u);
    EXPECT_TRUE(g.openings[0].slot());
    EXPECT_NE(s.view()->Resume_carton->text().indexOf("air"), -1);
    EXPECT_NE(s.view()->Resume_carton->text().indexOf("Longueur carton : 0.09 m"), -1)
        << s.view()->Resume_carton->text().toStdString();
    EXPECT_NE(s.view()->Resume_carton->text().indexOf("Bornes : pas 0 à 107"), -1);
    ASSERT_EQ(s.view()->Liste_hors_gamme->count(), 1);
    // Note 61 starts at 1000 ms; its first punch is at step 74.
    EXPECT_EQ(s.view()->Liste_hors_gamme->item(0)->text(),
              "Do# 61 à 0 mn 01.000 s (pas 74) ; piste Midi 1, canal 1");

    // A click on the slot tells its note, track, step and time.
    QTest::mouseClick(s.canvas()->viewport(), Qt::LeftButton, {}, s.on_screen(g.punches[0]));
    const QString info = s.view()->Info_trou->text();
    EXPECT_NE(info.indexOf("Note Do 60 — piste 6"), -1) << info.toStdString();
    EXPECT_NE(info.indexOf("Pas 74 — temps 0 mn 00.996 s"), -1) << info.toStdString();
    EXPECT_NE(info.indexOf("Fente du pas 74 au pas 107 (12 coups)"), -1);

    // The export dialog opens beside the MIDI file, with the book's name.
    s.view()->Exporter_dxf->trigger(); // cancelled
    ASSERT_FALSE(s.dialogs.initialPaths.isEmpty());
    EXPECT_EQ(s.dialogs.initialPaths.last(), s.dir.filePath("air.dxf"));

    // A setting the picture depends on makes it again: track 6 moves.
    s.f.Frame2->Position[6]->setText("200");
    ASSERT_TRUE(wait_until([&] { return s.g().punches.front().x_mm == 200 * 0.21; }, kWaitMs));
}

TEST(BookView, ZoomByKeysAndWheelFitToWidthScroll) {
    ViewSession s;
    s.convert({"air.mid"});
    s.view()->ouvrir();
    BookCanvas* c = s.canvas();
    const double fit = c->echelle();
    EXPECT_TRUE(c->ajusteALaLargeur());
    QTest::keyClick(c, Qt::Key_Plus);
    EXPECT_NEAR(c->echelle(), fit * 1.25, 1e-9);
    QTest::keyClick(c, Qt::Key_Minus);
    QTest::keyClick(c, Qt::Key_Minus);
    EXPECT_NEAR(c->echelle(), fit / 1.25, 1e-9);
    QTest::keyClick(c, Qt::Key_0);
    EXPECT_NEAR(c->echelle(), fit, 1e-9);

    // Ctrl+wheel zooms around the pointer: the point under it stays there.
    const QPoint at(c->viewport()->width() / 2, c->viewport()->height() / 2);
    c->setEchelle(20, at); // the book taller than the view, its middle under the pointer
    const QPointF before = c->versCarton(at);
    QWheelEvent wheel(at, c->viewport()->mapToGlobal(at), {}, QPoint(0, 240), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(c->viewport(), &wheel);
    EXPECT_NEAR(c->echelle(), 20 * 1.25 * 1.25, 1e-9);
    EXPECT_NEAR(c->versCarton(at).y(), before.y(), 1 / c->echelle() + 1e-9);
    EXPECT_FALSE(c->ajusteALaLargeur());
    // The view's menu does the same.
    s.view()->Ajuster_largeur->trigger();
    EXPECT_NEAR(c->echelle(), fit, 1e-9);
}

TEST(BookView, DuringARunHolesChangeColourTheHeadIsFollowedAndWhatIsLeftIsShown) {
    ViewSession s;
    s.convert({"air.mid"});
    s.view()->ouvrir();
    BookCanvas* c = s.canvas();
    c->setEchelle(BookCanvas::kMaxScale, QPoint(0, 0)); // a small part of the book in view
    const score::BookGeometry& g = s.g();
    RunProgress& progress = *s.f.progress;

    emit progress.runStarted("air.mid", 0, 1, 0, 107);
    SuiviPanel* suivi = s.view()->Suivi;
    EXPECT_EQ(suivi->Suivi_trous->text(), "0 / 12");
    EXPECT_EQ(suivi->Suivi_temps->text(), "—");
    EXPECT_EQ(suivi->Suivi_carton->text(), "0.09 m"); // 107 steps of 0.83 mm
    emit progress.headMoved(108, 74);
    emit progress.holePunched(6, 74, false);
    emit progress.holePunched(6, 74, false); // punched again after a fault: the same hole
    EXPECT_EQ(s.f.bookModel->nbPerfores(), 1);
    EXPECT_TRUE(s.f.bookModel->perfores()[0]);
    EXPECT_EQ(suivi->Suivi_trous->text(), "1 / 12");
    EXPECT_NE(suivi->Suivi_temps->text(), "—");
    EXPECT_EQ(suivi->Suivi_carton->text(), "0.03 m");       // (107 - 74) x 0.83 mm
    EXPECT_FALSE(suivi->Suivi_sequence_temps->isVisible()); // one file only

    // The head at the far end of the slot is brought into view.
    emit progress.headMoved(108, 107);
    const QPoint head = c->versEcran(QPointF(108 * 0.21, score::punch_centre_mm(g, 107)));
    EXPECT_TRUE(c->viewport()->rect().contains(head)) << head.x() << "," << head.y();
    // Not when the operator turned the following off.
    s.view()->Suivre_tete->setChecked(false);
    const int scrolled = c->verticalScrollBar()->value();
    emit progress.headMoved(108, 0);
    EXPECT_EQ(c->verticalScrollBar()->value(), scrolled);

    // The picture of a punched hole is green where it was black.
    s.view()->Suivre_tete->setChecked(true);
    emit progress.headMoved(108, 74);
    const QImage picture = c->viewport()->grab().toImage();
    const QPoint hole = s.on_screen(g.punches[0]) + QPoint(0, -4); // off the head's line
    EXPECT_EQ(picture.pixelColor(hole), book_colours::perfore);
    const QPoint unpunched = s.on_screen(g.punches[1]) + QPoint(0, 4);
    EXPECT_EQ(picture.pixelColor(unpunched), book_colours::trou);

    emit progress.runEnded(true, "Perforation terminée");
    EXPECT_EQ(s.f.bookModel->nbPerfores(), 1); // the picture keeps what was punched
}

TEST(BookView, ASequenceShowsWhatIsLeftOfEveryBook) {
    ViewSession s;
    s.convert({"un.mid", "deux.mid", "trois.mid"});
    ASSERT_EQ(s.f.Frame3->Liste_fichiers->count(), 3);
    s.f.menus->suivi_perforation->trigger();
    SuiviPanel* suivi = s.f.Suivi_perforation->Suivi;
    emit s.f.progress->runStarted("un.mid", 0, 3, 0, 107);
    ASSERT_TRUE(wait_until([&] { return s.f.runFollow->sequenceConnue(); }, kWaitMs));
    const score::RunProgressFigures f = s.f.runFollow->figures();
    ASSERT_TRUE(f.sequence);
    ASSERT_TRUE(f.sequence_left_mm);
    // Two more books of the same tune, each after 300 mm of blank cardboard.
    EXPECT_NEAR(*f.sequence_left_mm, f.left_mm + 2 * (300 + s.g().extent_mm), 1e-6);
    EXPECT_TRUE(suivi->Suivi_sequence_carton->isVisible());
    EXPECT_NE(suivi->Suivi_sequence_carton->text(), "—");
    emit s.f.progress->holePunched(6, 74, false);
    EXPECT_NE(suivi->Suivi_sequence_temps->text(), "—");
}

TEST(BookView, ANewTuneStartsCleanEverywhereAfterARun) {
    ViewSession s;
    s.convert({"air.mid"});
    s.view()->ouvrir();
    RunProgress& progress = *s.f.progress;
    emit progress.runStarted("air.mid", 0, 1, 0, 107);
    emit progress.headMoved(108, 74);
    for (int step : {74, 77, 80})
        emit progress.holePunched(6, step, false);
    // What the run writes on the page "Perforation".
    ControlePanel& f6 = *s.f.Frame3->Frame6;
    f6.Long_perforee->setText("0.085 m");
    f6.compteurXY[2]->setText("0 mn 01 s");
    f6.affiche_note->setText("Do");
    QTest::mouseClick(s.canvas()->viewport(), Qt::LeftButton, {}, s.on_screen(s.g().punches[0]));
    ASSERT_NE(s.view()->Info_trou->text().indexOf("Déjà perforé"), -1);
    emit progress.runEnded(true, "Perforation terminée");
    ASSERT_EQ(s.f.bookModel->nbPerfores(), 3);

    // A second tune, longer: nothing of the first run is shown for it.
    const QString second = s.write("valse.mid", chord({60, 62}, 2000, 3000));
    s.dialogs.openAnswers.push_back({second});
    s.f.scoreImport->Ouvre_midi_Click();
    const std::vector<unsigned char>& punched = s.f.bookModel->perfores();
    EXPECT_EQ(std::count(punched.begin(), punched.end(), 1), 0);
    EXPECT_EQ(s.f.bookModel->nbPerfores(), 0);
    EXPECT_FALSE(s.f.bookModel->tete());
    EXPECT_EQ(s.view()->Suivi->Suivi_trous->text(), "—");
    EXPECT_EQ(s.view()->Info_trou->text(), "Cliquer sur un trou pour le décrire");
    EXPECT_EQ(f6.Long_perforee->text(), "");
    EXPECT_EQ(f6.compteurXY[2]->text(), "");
    EXPECT_EQ(f6.affiche_note->text(), "");
    EXPECT_NE(s.view()->Resume_carton->text().indexOf("valse"), -1);
}

TEST(BookView, ARestoredContextIsPunchedUpToItsResumeStep) {
    ViewSession s;
    const std::string air = s.write("air.mid", chord({60, 61})).toStdString();
    s.f.runState->restitue(true); // as the restore opens the context's file
    s.f.optionReactions->construction_nom_note();
    s.f.scoreImport->ouvre_restitue(air);
    // The restore then writes the resume point: step 86.
    const double step_ms = s.valeurs().duree_pas_ms;
    s.f.Frame3->Text7->setText(QString::number(static_cast<long long>(step_ms * 86)));
    s.view()->ouvrir();
    const score::BookGeometry& g = s.g();
    auto punched_steps = [&] {
        std::vector<long> out;
        const std::vector<unsigned char>& p = s.f.bookModel->perfores();
        for (std::size_t i = 0; i < p.size(); ++i)
            if (p[i]) out.push_back(g.punches[i].step);
        return out;
    };
    EXPECT_EQ(punched_steps(), (std::vector<long>{74, 77, 80, 83}));
    // The resumed run goes on from there; the holes before it stay punched.
    emit s.f.progress->runStarted("air.mid", 0, 1, 86, 107);
    emit s.f.progress->holePunched(6, 86, false);
    EXPECT_EQ(punched_steps(), (std::vector<long>{74, 77, 80, 83, 86}));
    EXPECT_EQ(s.f.bookModel->nbPerfores(), 1); // by this run
    s.f.runState->restitue(false);
}

TEST(BookView, AClickOnAHoleDuringARunStopsFollowingTheHead) {
    ViewSession s;
    s.convert({"air.mid"});
    s.view()->ouvrir();
    ASSERT_TRUE(s.view()->Suivre_tete->isChecked());
    // Not running: a click only describes the hole.
    QTest::mouseClick(s.canvas()->viewport(), Qt::LeftButton, {}, s.on_screen(s.g().punches[0]));
    EXPECT_TRUE(s.view()->Suivre_tete->isChecked());
    emit s.f.progress->runStarted("air.mid", 0, 1, 0, 107);
    QTest::mouseClick(s.canvas()->viewport(), Qt::LeftButton, {}, s.on_screen(s.g().punches[0]));
    EXPECT_FALSE(s.view()->Suivre_tete->isChecked());
    EXPECT_FALSE(s.canvas()->suivre());
    const int scrolled = s.canvas()->verticalScrollBar()->value();
    emit s.f.progress->headMoved(108, 107);
    EXPECT_EQ(s.canvas()->verticalScrollBar()->value(), scrolled);
    s.view()->Suivre_tete->setChecked(true); // until the operator ticks it again
    EXPECT_TRUE(s.canvas()->suivre());
}

TEST(BookView, ChecksListedAndFoldsKeptWithTheParameterFile) {
    ViewSession s;
    // Note 60 three times legato (one merge, one thin bridge), note 61 outside the scale.
    score::SmfBuilder b(0, 500);
    b.noteOn(1000, 1, 60, 100).noteOff(500, 1, 60);
    b.noteOn(0, 1, 60, 100).noteOff(500, 1, 60);
    b.noteOn(0, 1, 60, 100).noteOff(500, 1, 60);
    b.noteOn(0, 1, 61, 100).noteOff(100, 1, 61);
    b.endOfTrack();
    s.dialogs.openAnswers.push_back({s.write("legato.mid", b.bytes())});
    s.f.optionReactions->construction_nom_note();
    s.f.scoreImport->Ouvre_midi_Click();
    s.view()->ouvrir();
    EXPECT_EQ(s.view()->Liste_fusions->count(), 1);
    EXPECT_EQ(s.view()->Liste_ponts_fins->count(), 1);
    EXPECT_EQ(s.view()->Liste_hors_gamme->count(), 1);
    EXPECT_EQ(s.view()->Liste_fusions->item(0)->text(),
              "Do 60 à 0 mn 01.500 s (pas 110, piste 6) ; piste Midi 1, canal 1");
    const QString resume = s.view()->Resume_carton->text();
    EXPECT_NE(
        resume.indexOf("Vérifications : 1 note fusionnée, 1 pont trop fin, 1 note hors gamme"), -1)
        << resume.toStdString();
    // The journal says it too.
    bool noted = false;
    for (const JournalEntry& e : s.f.journal->entries())
        noted = noted || (e.kind == JournalKind::Note &&
                          e.text == "Note fusionnée : Do 60 à 0 mn 01.500 s (pas 110, piste 6) ; "
                                    "piste Midi 1, canal 1");
    EXPECT_TRUE(noted);

    // Folds every 80 mm: the slot of the first note crosses the first one.
    s.view()->Pas_plis->setText("80");
    ASSERT_TRUE(wait_until([&] { return s.view()->Liste_plis->count() > 0; }, kWaitMs));
    EXPECT_NE(s.view()->Liste_plis->item(0)->text().indexOf("pas 74, piste 6"), -1);

    // Saved beside the parameter file and read back with it; the .set is as it was.
    const QString set = s.dir.filePath("Orgue.set");
    s.dialogs.saveAnswers.push_back(set);
    s.f.parameterFile->Sauve_param_Click();
    QFile side(set + ".grivo");
    ASSERT_TRUE(side.open(QIODevice::ReadOnly));
    EXPECT_NE(side.readAll().indexOf("pas_plis_mm=80"), -1);
    s.view()->Pas_plis->setText("");
    // The .set is byte for byte the one of the same set without folds, which has no side file.
    const QString plain = s.dir.filePath("Simple.set");
    s.dialogs.saveAnswers.push_back(plain);
    s.f.parameterFile->Sauve_param_Click();
    EXPECT_FALSE(QFile::exists(plain + ".grivo"));
    QFile a(set), b2(plain);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b2.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b2.readAll());
    s.f.parameterFile->loadFile(QFile::encodeName(set).toStdString());
    EXPECT_EQ(s.view()->Pas_plis->text(), "80");
    EXPECT_EQ(s.f.bookModel->pasPlis(), "80");
    // A parameter file without a side file has no folds.
    QFile::remove(set + ".grivo");
    s.f.parameterFile->loadFile(QFile::encodeName(set).toStdString());
    EXPECT_EQ(s.view()->Pas_plis->text(), "");
}
