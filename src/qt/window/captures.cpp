/*
 * Walks the real main window through its menus and buttons and saves a picture of each state.
 * captures_ecran takes the pages, the bridge planner and the About box, then captures_carton loads
 * the example tune and imitates a run by emitting the progress signals itself, without calling the
 * punching code. One flag gathers the results, so a failed picture does not prevent the later
 * ones; a folder that cannot be created or an empty book ends the work early.
 */
#include "window/captures.h"

#include "app/dialogs.h"
#include "app/form3.h"
#include "app/journal_window.h"
#include "app/menus.h"
#include "app/paths.h"
#include "app/run_progress.h"
#include "app/wait.h"
#include "config/axis_settings_panels.h"
#include "config/parameter_file.h"
#include "score/book_canvas.h"
#include "score/book_model.h"
#include "score/book_view.h"
#include "score/score_import.h"
#include "window/form1.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QPixmap>
#include <QPushButton>
#include <cstdio>

namespace grivo {

namespace {
// Pending events are processed first so that a page or window just opened is laid out before it is
// grabbed. The result is false when the PNG cannot be saved.
bool capture(QWidget* w, const QDir& dir, const char* name) {
    QCoreApplication::processEvents();
    const QString path = dir.filePath(QString::fromUtf8(name));
    const bool ok = w->grab().save(path, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "grivo: capture" : "grivo: capture impossible :",
                 path.toLocal8Bit().constData());
    return ok;
}

// The book view: empty, with the example tune converted for the example instrument, during a
// run (the first third punched, the head on its way), zoomed in; then the message journal.
bool captures_carton(Form1& f, const QDir& dir) {
    bool ok = true;
    BookView* view = f.Apercu_carton;
    view->resize(900, 640);
    view->ouvrir();
    ok &= capture(view, dir, "apercu_vide.png");

    const QString shipped = QString::fromStdString(
        shipped_data_folder(QCoreApplication::applicationDirPath().toStdString()));
    f.parameterFile->loadFile(QDir(shipped).filePath("Demo.set").toStdString());
    ScriptedDialogs answers;
    answers.openAnswers.push_back({QDir(shipped).filePath("Demo.mid")});
    f.setDialogs(&answers);
    f.scoreImport->Ouvre_midi_Click();
    // `answers` is a local object, so the window must let go of its address before this function
    // returns.
    f.setDialogs(nullptr);
    attente_ms(300); // the picture follows the settings a moment later
    view->ouvrir();
    const score::BookGeometry& g = f.bookModel->geometrie();
    // Past this check the indexes size / 5 and size / 3 are valid, even for a single punch, where
    // both give 0.
    if (g.punches.empty()) {
        std::fprintf(stderr, "grivo: l'aperçu du carton est vide\n");
        return false;
    }
    view->montrerTrou(g.punches.size() / 5);
    ok &= capture(view, dir, "apercu_carton.png");

    RunProgress& run = *f.progress;
    emit run.runStarted(QString::fromStdString(f.scoreImport->valeurs.fichier_midi), 0, 1, 0,
                        g.end_step);
    // With 10 punches, done is 3: punches 0 to 2 are announced as made, and punches[3], the first
    // one left, is what the zoomed picture shows.
    const std::size_t done = g.punches.size() / 3;
    for (std::size_t i = 0; i < done; ++i) {
        const score::Punch& p = g.punches[i];
        // Dividing the position in mm by the length of one step gives whole X steps; the cast
        // drops any fraction.
        emit run.headMoved(static_cast<int>(p.x_mm / g.x_step_mm), p.step);
        emit run.holePunched(p.track, p.step, false);
    }
    attente_ms(50);
    ok &= capture(view, dir, "apercu_perforation.png");

    BookCanvas* canvas = view->Carton;
    canvas->setEchelle(canvas->echelle() * 4, canvas->viewport()->rect().center());
    const score::Punch& here = g.punches[done];
    canvas->montrer(QPointF(here.x_mm, here.y_mm));
    ok &= capture(view, dir, "apercu_zoom.png");
    emit run.runPaused(false, QString()); // the run stops here: nothing stays held

    f.menus->journal_messages->trigger();
    ok &= capture(f.Journal, dir, "journal.png");
    return ok;
}
} // namespace

int captures_ecran(Form1& f, const QString& folder) {
    QDir dir(folder);
    if (!dir.mkpath(".")) return 1;
    f.show();
    bool ok = true;
    f.menus->fenetre_perforation->trigger();
    ok &= capture(&f, dir, "perforation.png");
    f.menus->fenetre_moteurs->trigger();
    ok &= capture(&f, dir, "moteurs.png");
    f.menus->fenetre_notes->trigger();
    ok &= capture(&f, dir, "notes.png");
    f.menus->fenetre_moteurs->trigger();
    f.Frame8->Def_ponts->click();
    f.Calc_ponts->Calculer_ponts_Y->click(); // the solutions of the current settings
    // Only reported: the picture is still taken and the return value does not change.
    if (f.Calc_ponts->isHidden())
        std::fprintf(stderr, "grivo: le calcul des ponts ne s'ouvre pas\n");
    ok &= capture(&f, dir, "ponts.png");
    f.menus->apropos->trigger();
    ok &= capture(f.form3(), dir, "apropos.png");
    ok &= captures_carton(f, dir);
    return ok ? 0 : 1;
}

} // namespace grivo
