/*
 * Builds the widgets for the sensors, the calibration and the two loose buttons of the notes page.
 * The constructors only create, name and place them; no signal is connected here, so the public
 * pointers are the way for other code to react to them. Qt parents own the widgets, and the
 * pointers must not be used after the page is gone.
 */
#include "manual/manual_panels.h"

#include "app/indicator.h"
#include "app/setting_widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace grivo {

namespace {

Indicator* indicator(const char* name, const QString& tip, QWidget* parent) {
    auto* i = new Indicator(parent);
    i->setObjectName(QString::fromUtf8(name));
    i->setToolTip(tip);
    return i;
}

} // namespace

// Of the arrays only Det_L[4] and Det_T[3] are filled; the other elements stay null, so code that
// loops over them has to test each pointer.
DetectorPanel::DetectorPanel(QWidget* page) : QGroupBox("Détecteurs", page) {
    setObjectName("Détecteur");
    QGridLayout* g = frame_grid(this);
    QWidget* p = this;
    Check1 = make_setting_check("Check1", p);
    Label67 = make_label(setting_label(Check1), p, "Label67");
    // The caption stands in Label67, so the box's own text is emptied to keep a second caption
    // from showing beside it.
    Check1->setText(QString());
    add_with_caption(g, 0, 0, Check1, Label67);
    visu_detecteurs = make_button("visu_detecteurs", "Visualisation des détecteurs", p,
                                  "Validation de l'affichage des détecteurs");
    g->addWidget(visu_detecteurs, 1, 0, 1, 2);

    Poin_B = indicator("Poin_B", "Etat du capteur bas (Rouge = capteur démasqué)", p);
    Poin_H = indicator("Poin_H", "Etat du capteur haut (Rouge = capteur démasqué)", p);
    Det_L[4] = indicator("Det_L(4)", "Etat du capteur linéaire (Rouge = capteur démasqué)", p);
    Det_T[3] = indicator("Det_T(3)", "Etat du capteur rotatif (Rouge = capteur démasqué)", p);
    Label23 = make_label("Poinçon bas", p, "Label23");
    Label22 = make_label("Poinçon haut", p, "Label22");
    add_with_caption(g, 2, 0, Poin_B, Label23);
    add_with_caption(g, 2, 1, Poin_H, Label22);
    add_with_caption(g, 3, 0, Det_L[4], make_label("Linéaire", p));
    add_with_caption(g, 3, 1, Det_T[3], make_label("Tournant", p));
    // Rows 0 to 3 are in use; the empty row 4 takes the spare height and keeps them together at
    // the top.
    g->setRowStretch(4, 1);
}

CalibrationPanel::CalibrationPanel(QWidget* page) : QGroupBox("Calibration", page) {
    setObjectName("Calibration_axes");
    QGridLayout* g = frame_grid(this);
    QWidget* p = this;
    CalibrerX = make_button("CalibrerX", "Cal. X", p, "Aide à la calibration du moteur X");
    CalibrerY = make_button("CalibrerY", "Cal. Y", p, "Aide à la calibration du moteur Y");
    CalibrerZ =
        make_button("CalibrerZ", "Cal. Z", p, "Aide à la calibration du dispositif de perforation");
    Stop_cal =
        make_button("Stop_cal", "Arrêt calibration", p, "Arrêt d'un processus de calibration");
    // Read-only stops typing, but the program can still change the text with setText.
    Calibration = new QLineEdit("Attente calibration", p);
    Calibration->setObjectName("Calibration");
    Calibration->setReadOnly(true);
    g->addWidget(CalibrerX, 0, 0);
    g->addWidget(CalibrerY, 0, 1);
    g->addWidget(CalibrerZ, 0, 2);
    g->addWidget(Stop_cal, 1, 0, 1, 3);
    g->addWidget(Calibration, 2, 0, 1, 3);
    g->setRowStretch(3, 1);
}

// This object is no widget and places nothing in a layout: the buttons are made on the page
// itself, and deleting this object alone would leave them there.
NotePageButtons::NotePageButtons(QWidget* page) : QObject(page) {
    Origine_N = make_button("Origine_N", "Origine", page, "Activation de la recherche d'origine");
    Perfoman =
        make_button("Perfoman", "Perforer", page, "Perforation à l'endroit où se trouve la tête");
}

} // namespace grivo
