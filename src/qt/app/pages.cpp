// The three pages of the main window: which frames each one shows, and the window size.

#include "app/form1.h"
#include "app/numbers.h"
#include "app/twips.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <initializer_list>

namespace grivo {

namespace {
// Window sizes in twips.
constexpr QSize kNarrowPage{6810, 5700};
// At 96 dots per inch a pixel is 15 twips, which makes this page 567 by 444 pixels.
constexpr QSize kWidePage{8505, 6660};

void show_all(std::initializer_list<QWidget*> widgets, bool shown) {
    for (QWidget* w : widgets)
        w->setVisible(shown);
}

double number(const QLineEdit* e) {
    return val(e->text().toStdString());
}
} // namespace

// Stops the detector poll, since the detector frame is hidden here. The service and parameter
// entries of the menu are not disabled on leaving a page; each handler only enables what its page
// needs.
void Form1::fenetre_perforation_Click() {
    v.AnnulationDemandee = false;
    Frame3->setVisible(true);
    show_all({Frame2, Calcul_X, Frame9, Origine_N, Perfoman}, false);
    show_all({Frame4, Frame5, Frame7, axe, Detecteur, Calibration_axes}, false);
    Calc_ponts->setVisible(false); // Frame8 is left as it was: beyond the narrow width
    resize(twips_to_pixels(this, kNarrowPage));
    Timer1->stop();
    Ouvre_midi->setEnabled(true);
}

void Form1::fenetre_moteurs_Click() {
    v.AnnulationDemandee = false;
    // The product is taken when the page opens; this handler does not follow later edits of the
    // two fields.
    v.pas_perfo_mm = number(NbpasY) * number(PasmotY);
    Sauve_param->setEnabled(true);
    Frame3->setVisible(false);
    show_all({Frame2, Calcul_X, Frame9, Origine_N, Perfoman}, false);
    show_all({Frame4, Frame5, Frame7, axe, Frame8}, true);
    // Shows the detector and calibration frames, which is why they are missing from the list
    // above.
    fermeture_calcul_ponts();
    resize(twips_to_pixels(this, kWidePage));
}

void Form1::fenetre_notes_Click() {
    v.AnnulationDemandee = false;
    Frame3->setVisible(false);
    show_all({Frame2, Calcul_X, Frame9, Origine_N, Perfoman}, true);
    // This page is as wide as the motor page, so Frame8 has to be hidden explicitly.
    show_all({Frame4, Frame5, Frame7, axe, Detecteur, Calibration_axes, Frame8}, false);
    Calc_ponts->setVisible(false);
    Sauve_param->setEnabled(true);
    Timer1->stop();
    resize(twips_to_pixels(this, kWidePage));
}

// Shows its two frames whatever page is in view, so it belongs to the motor page only.
void Form1::fermeture_calcul_ponts() {
    Calc_ponts->setVisible(false);
    Calibration_axes->setVisible(true);
    Detecteur->setVisible(true);
    Def_ponts->setText("Définir");
}

} // namespace grivo
