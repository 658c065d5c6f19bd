/*
 * Builds the track calculator and the display options as group boxes that own their widgets and
 * offer them through public members. Both set only the starting state, with the calculator and
 * Text16 locked; the reactions are connected from outside, those of Check3, Check4 and Check6 by
 * OptionReactions.
 */
#include "config/note_tools_panels.h"

#include "app/setting_widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace grivo {

TrackCalculatorPanel::TrackCalculatorPanel(QWidget* page) : QGroupBox("Calcul Nb pas X", page) {
    setObjectName("Calcul_X");
    QGridLayout* g = frame_grid(this);
    QWidget* p = this;
    Valcalc = new QRadioButton("Valider", p);
    Valcalc->setObjectName("Valcalc");
    Calculer_pas_X = new QPushButton("Calculer", p);
    Calculer_pas_X->setObjectName("Calculer_pas_X");
    NBTouches = make_setting_edit("NBTouches", p);
    Text13 = make_setting_edit("Text13", p);
    Text12 = make_setting_edit("Text12", p);
    Check6 = make_setting_check("Check6", p);
    g->addWidget(Valcalc, 0, 0, 1, 3);
    g->addWidget(Calculer_pas_X, 1, 0, 1, 3);
    add_setting_row(g, 2, 0, NBTouches);
    add_setting_row(g, 3, 0, Text13, "mm");
    add_setting_row(g, 4, 0, Text12, "mm");
    g->addWidget(Check6, 5, 0, 1, 3);
    // All but Valcalc, which has to stay enabled as the way to unlock the others. The explicit
    // element type lets buttons, edits and a check box share one list as QWidget pointers.
    for (QWidget* w :
         std::initializer_list<QWidget*>{Calculer_pas_X, NBTouches, Text12, Text13, Check6})
        w->setEnabled(false);
}

OptionsPanel::OptionsPanel(QWidget* page) : QGroupBox("Divers", page) {
    setObjectName("Frame9");
    QGridLayout* g = frame_grid(this);
    QWidget* p = this;
    Check3 = make_setting_check("Check3", p);
    Check5 = make_setting_check("Check5", p);
    Check4 = make_setting_check("Check4", p);
    Text16 = make_setting_edit("Text16", p);
    // OptionReactions::Check4_Click enables it when Check4 becomes ticked and locks it again when
    // unticked. Ticking Check4 before that connection exists would leave the field locked.
    Text16->setEnabled(false);
    g->addWidget(make_label("Affichage notes :", p), 0, 0, 1, 3);
    g->addWidget(Check3, 1, 0, 1, 3);
    g->addWidget(Check5, 2, 0, 1, 3);
    g->addWidget(Check4, 3, 0, 1, 3);
    add_setting_row(g, 4, 0, Text16, "mm");
}

} // namespace grivo
