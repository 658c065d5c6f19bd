/*
 * Puts the main window on one of its three pages by placing the frames once and then showing and
 * hiding them. Several frames share the same place, so a switch must hide what the other pages
 * show as well as show its own. Each switch also sets the window size and emits pageMontree at the
 * end, once frames and size are settled. The bridge planner is a second level within the page of
 * the motors: one method swaps it in for two frames, the other swaps it out, and opening that page
 * goes through the second.
 */
#include "window/pages.h"

#include "app/clock.h"
#include "app/menus.h"
#include "app/numbers.h"
#include "app/shared_values.h"
#include "app/twips.h"
#include "config/axis_settings_panels.h"
#include "config/note_tools_panels.h"
#include "config/scale_panel.h"
#include "link/interface_panel.h"
#include "manual/manual_panels.h"
#include "run/axes_panel.h"
#include "score/perforation_panel.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <initializer_list>
#include <utility>

namespace grivo {

namespace {
// Window sizes in twips.
constexpr QSize kNarrowPage{6810, 5700};
// At 15 twips a pixel the narrow page is 454 pixels wide (6810 / 15) and this one 567. The
// right-hand column starts at pixel 455, so the narrow width cuts it off entirely.
constexpr QSize kWidePage{8505, 6660};

// Frame places in twips, written as pixels at 96 DPI (15 twips a pixel). The left part of the
// window is the width of the page "Perforation"; the right-hand column lies beyond it.
constexpr QRect at96(int x, int y, int w, int h) {
    return {x * 15, y * 15, w * 15, h * 15};
}

void show_all(std::initializer_list<QWidget*> widgets, bool shown) {
    for (QWidget* w : widgets)
        w->setVisible(shown);
}

double number(const QLineEdit* e) {
    return val(e->text().toStdString());
}
} // namespace

PageSwitcher::PageSwitcher(QMainWindow& window, const PageFrames& frames, Menus& menus,
                           ClockTimer& Timer1, SharedValues& v)
    : QObject(&window), window_(window), f_(frames), menus_(menus), Timer1_(Timer1), v_(v) {
    placeFrames();
    // The page "Perforation" before any switch: only "Fichier Midi" in view.
    show_all({&f_.Frame2, &f_.Calcul_X, &f_.Frame9, f_.notePage.Origine_N, f_.notePage.Perfoman,
              &f_.Frame4, &f_.Frame5, &f_.Frame7, &f_.Frame8, &f_.axe, &f_.Detecteur,
              &f_.Calibration_axes, &f_.Calc_ponts, &f_.Frame1},
             false);
    window.resize(twips_to_pixels(&window, kNarrowPage));
    connect(menus.fenetre_perforation, &QAction::triggered, this,
            [this] { fenetre_perforation_Click(); });
    connect(menus.fenetre_moteurs, &QAction::triggered, this, [this] { fenetre_moteurs_Click(); });
    connect(menus.fenetre_notes, &QAction::triggered, this, [this] { fenetre_notes_Click(); });
}

void PageSwitcher::placeFrames() {
    // Frame3, Frame2, axe and Frame1 share the corner (3, 1), and Calc_ponts covers both Detecteur
    // and Calibration_axes. A frame added or moved here needs the show and hide lists of the three
    // switches checked for overlaps.
    const std::pair<QWidget*, QRect> places[] = {
        {&f_.Frame3, at96(3, 1, 448, 352)},
        {&f_.Frame2, at96(3, 1, 448, 416)},
        {&f_.axe, at96(3, 1, 300, 252)},
        {&f_.Frame4, at96(306, 1, 145, 168)},
        {&f_.Frame5, at96(306, 172, 145, 81)},
        {&f_.Detecteur, at96(3, 256, 220, 160)},
        {&f_.Calibration_axes, at96(226, 256, 225, 160)},
        {&f_.Calc_ponts, at96(3, 256, 448, 160)},
        {&f_.Frame1, at96(3, 1, 300, 200)},
        // Right-hand column.
        {&f_.Calcul_X, at96(455, 1, 108, 172)},
        {&f_.Frame9, at96(455, 176, 108, 150)},
        {f_.notePage.Origine_N, at96(459, 334, 100, 26)},
        {f_.notePage.Perfoman, at96(459, 366, 100, 26)},
        {&f_.Frame7, at96(455, 1, 108, 96)},
        {&f_.Frame8, at96(455, 100, 108, 80)},
    };
    for (const auto& [w, rect] : places)
        w->setGeometry(twips_to_pixels(&window_, rect));
}

void PageSwitcher::fenetre_perforation_Click() {
    f_.Frame3.setVisible(true);
    show_all({&f_.Frame2, &f_.Calcul_X, &f_.Frame9, f_.notePage.Origine_N, f_.notePage.Perfoman},
             false);
    show_all({&f_.Frame4, &f_.Frame5, &f_.Frame7, &f_.axe, &f_.Detecteur, &f_.Calibration_axes},
             false);
    f_.Calc_ponts.setVisible(false); // Frame8 is left as it was: beyond the narrow width
    window_.resize(twips_to_pixels(&window_, kNarrowPage));
    // The detector poll belongs to the page of the motors: the two other switches stop it, and
    // none of the three starts it.
    Timer1_.stop();
    emit pageMontree();
    emit pagePerforationMontree();
}

void PageSwitcher::fenetre_moteurs_Click() {
    // Recomputed from the text of the two fields at each opening of the page: 4 in NbpasY and 0.05
    // in PasmotY store 0.2.
    v_.pas_perfo_mm = number(f_.Frame4.NbpasY) * number(f_.Frame4.PasmotY);
    menus_.Sauve_param->setEnabled(true);
    f_.Frame3.setVisible(false);
    show_all({&f_.Frame2, &f_.Calcul_X, &f_.Frame9, f_.notePage.Origine_N, f_.notePage.Perfoman},
             false);
    show_all({&f_.Frame4, &f_.Frame5, &f_.Frame7, &f_.axe, &f_.Frame8}, true);
    // Shows Detecteur and Calibration_axes, which the list above leaves out, and closes a planner
    // that was left open.
    fermeture_calcul_ponts();
    window_.resize(twips_to_pixels(&window_, kWidePage));
    emit pageMontree();
}

void PageSwitcher::fenetre_notes_Click() {
    f_.Frame3.setVisible(false);
    show_all({&f_.Frame2, &f_.Calcul_X, &f_.Frame9, f_.notePage.Origine_N, f_.notePage.Perfoman},
             true);
    show_all({&f_.Frame4, &f_.Frame5, &f_.Frame7, &f_.axe, &f_.Detecteur, &f_.Calibration_axes,
              &f_.Frame8},
             false);
    // Hidden directly: fermeture_calcul_ponts would bring Calibration_axes and Detecteur back onto
    // this page.
    f_.Calc_ponts.setVisible(false);
    menus_.Sauve_param->setEnabled(true);
    Timer1_.stop();
    window_.resize(twips_to_pixels(&window_, kWidePage));
    emit pageMontree();
}

bool PageSwitcher::pageMachineAffichee() const {
    // isHidden reflects the last setVisible, where isVisible would also be false while the window
    // is not shown. One frame stands for each page: axe for the motors, Frame2 for the notes.
    return !f_.axe.isHidden() || !f_.Frame2.isHidden();
}

void PageSwitcher::ouverture_calcul_ponts() {
    f_.Calc_ponts.setVisible(true);
    f_.Calibration_axes.setVisible(false);
    f_.Detecteur.setVisible(false);
}

void PageSwitcher::fermeture_calcul_ponts() {
    f_.Calc_ponts.setVisible(false);
    f_.Calibration_axes.setVisible(true);
    f_.Detecteur.setVisible(true);
    f_.Frame8.Def_ponts->setText("Définir");
}

} // namespace grivo
