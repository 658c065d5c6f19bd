/*
 * Switches the main window between its three pages by showing and hiding a fixed set of shared
 * frames. Each menu entry leads to one handler, which sets the visibility, resizes the window and
 * finally emits pageMontree, so listeners see the finished page. The handlers also decide whether
 * the detector poll may go on, and the bridge planner borrows the place of two frames through the
 * same class.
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
// 567 by 444 pixels at 96 DPI, against 454 by 380 for the narrow page: wide enough for the
// right-hand column, which ends at x = 563.
constexpr QSize kWidePage{8505, 6660};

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
    connect(menus.fenetre_perforation, &QAction::triggered, this,
            [this] { fenetre_perforation_Click(); });
    connect(menus.fenetre_moteurs, &QAction::triggered, this, [this] { fenetre_moteurs_Click(); });
    connect(menus.fenetre_notes, &QAction::triggered, this, [this] { fenetre_notes_Click(); });
}

void PageSwitcher::fenetre_perforation_Click() {
    f_.Frame3.setVisible(true);
    show_all({&f_.Frame2, &f_.Calcul_X, &f_.Frame9, f_.notePage.Origine_N, f_.notePage.Perfoman},
             false);
    show_all({&f_.Frame4, &f_.Frame5, &f_.Frame7, &f_.axe, &f_.Detecteur, &f_.Calibration_axes},
             false);
    f_.Calc_ponts.setVisible(false); // Frame8 is left as it was: beyond the narrow width
    window_.resize(twips_to_pixels(&window_, kNarrowPage));
    Timer1_.stop();
    emit pageMontree(true);
}

// Recomputes the punching step from the two Y settings on each opening: 40 steps of 0.05 mm give 2
// mm. Unlike the other two switches it leaves Timer1 alone, since the detector frame is in view
// here. Closing the planner is what shows Detecteur and Calibration_axes, so they are missing from
// the list of shown frames.
void PageSwitcher::fenetre_moteurs_Click() {
    v_.pas_perfo_mm = number(f_.Frame4.NbpasY) * number(f_.Frame4.PasmotY);
    menus_.Sauve_param->setEnabled(true);
    f_.Frame3.setVisible(false);
    show_all({&f_.Frame2, &f_.Calcul_X, &f_.Frame9, f_.notePage.Origine_N, f_.notePage.Perfoman},
             false);
    show_all({&f_.Frame4, &f_.Frame5, &f_.Frame7, &f_.axe, &f_.Frame8}, true);
    fermeture_calcul_ponts();
    window_.resize(twips_to_pixels(&window_, kWidePage));
    emit pageMontree(false);
}

void PageSwitcher::fenetre_notes_Click() {
    f_.Frame3.setVisible(false);
    show_all({&f_.Frame2, &f_.Calcul_X, &f_.Frame9, f_.notePage.Origine_N, f_.notePage.Perfoman},
             true);
    show_all({&f_.Frame4, &f_.Frame5, &f_.Frame7, &f_.axe, &f_.Detecteur, &f_.Calibration_axes,
              &f_.Frame8},
             false);
    f_.Calc_ponts.setVisible(false);
    menus_.Sauve_param->setEnabled(true);
    Timer1_.stop();
    window_.resize(twips_to_pixels(&window_, kWidePage));
    emit pageMontree(false);
}

// One frame stands for each page: axe for the motors, Frame2 for the notes. isHidden() is used
// because isVisible() would also be false while the window itself is not shown.
bool PageSwitcher::pageMachineAffichee() const {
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
