// Page "Définition des notes", right-hand column: the track calculator "Calcul Nb pas X" and
// the options of "Divers". The calculator's fields start locked ("Valider" unlocks them).

#include "app/form1.h"
#include "app/frame_builders.h"
#include "app/setting_widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace grivo {

namespace {
// Fills the calculator members of Form1 and leaves the frame locked. The edits are created in the
// order of their rows, Text13 before Text12, which is also the order in which the Tab key visits
// them by default.
void build_calculator(Form1& f, QWidget* page) {
    f.Calcul_X = make_frame("Calcul_X", "Calcul Nb pas X", page);
    QGridLayout* g = frame_grid(f.Calcul_X);
    QWidget* p = f.Calcul_X;
    f.Valcalc = new QRadioButton("Valider", p);
    f.Valcalc->setObjectName("Valcalc");
    f.Calculer_pas_X = new QPushButton("Calculer", p);
    f.Calculer_pas_X->setObjectName("Calculer_pas_X");
    f.NBTouches = make_setting_edit("NBTouches", p);
    f.Text13 = make_setting_edit("Text13", p);
    f.Text12 = make_setting_edit("Text12", p);
    f.Check6 = make_setting_check("Check6", p);
    // Buttons and check box span three columns, so their captions do not set the width of the
    // first column alone.
    g->addWidget(f.Valcalc, 0, 0, 1, 3);
    g->addWidget(f.Calculer_pas_X, 1, 0, 1, 3);
    add_setting_row(g, 2, 0, f.NBTouches);
    add_setting_row(g, 3, 0, f.Text13, "mm");
    add_setting_row(g, 4, 0, f.Text12, "mm");
    g->addWidget(f.Check6, 5, 0, 1, 3);
    // Valcalc is left out, since it must stay clickable to unlock the rest. The list's type is
    // spelled out because pointers to different widget classes give the loop no common type to
    // deduce. A field added to the calculator belongs in this list too, or it would start
    // editable.
    for (QWidget* w : std::initializer_list<QWidget*>{f.Calculer_pas_X, f.NBTouches, f.Text12,
                                                      f.Text13, f.Check6})
        w->setEnabled(false);
}

// Fills the members of "Divers". The check boxes stand in the order 3, 5, 4, not by number, and
// are created in that order as well, so that Tab moves down the frame.
void build_options(Form1& f, QWidget* page) {
    f.Frame9 = make_frame("Frame9", "Divers", page);
    QGridLayout* g = frame_grid(f.Frame9);
    QWidget* p = f.Frame9;
    f.Check3 = make_setting_check("Check3", p);
    f.Check5 = make_setting_check("Check5", p);
    f.Check4 = make_setting_check("Check4", p);
    f.Text16 = make_setting_edit("Text16", p);
    // Starts locked, the state that OptionReactions::Check4_Click gives the field of its panel
    // when Check4 is unticked.
    f.Text16->setEnabled(false);
    g->addWidget(make_label("Affichage notes :", p), 0, 0, 1, 3);
    g->addWidget(f.Check3, 1, 0, 1, 3);
    g->addWidget(f.Check5, 2, 0, 1, 3);
    g->addWidget(f.Check4, 3, 0, 1, 3);
    add_setting_row(g, 4, 0, f.Text16, "mm");
}
} // namespace

// The two frames share no widget, so their order matters only for the order of creation on the
// page.
void build_note_tools(Form1& f, QWidget* page) {
    build_calculator(f, page);
    build_options(f, page);
}

} // namespace grivo
