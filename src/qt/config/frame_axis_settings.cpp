// Page "Moteurs et poinçon": the settings of the Y and X axes, the bridge parameter with the
// bridge planner (shown in place of "Calibration" and "Détecteurs"), and the frame
// "Axes (port série)" whose fields are kept for the parameter file but never shown.

#include "app/form1.h"
#include "app/frame_builders.h"
#include "app/setting_widgets.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

namespace grivo {

namespace {

// Fills the Y axis members of Form1. The frame comes first because it is handed to each edit as
// its parent; callers may use these members only after this has run.
void build_y_settings(Form1& f, QWidget* page) {
    f.Frame4 = make_frame("Frame4", "Paramètres Y", page);
    QGridLayout* g = frame_grid(f.Frame4);
    g->setHorizontalSpacing(2);
    QWidget* p = f.Frame4;
    f.vitesse = make_setting_edit("vitesse", p);
    f.Poincon = make_setting_edit("Poincon", p);
    f.PasmotY = make_setting_edit("PasmotY", p);
    f.NbpasY = make_setting_edit("NbpasY", p);
    f.Dist_cartons = make_setting_edit("Dist_cartons", p);
    // Holds copies of the pointers in f, so it has to follow the five assignments above. The order
    // here is the order on screen, and a new setting needs only its edit and one more pair.
    const std::pair<QLineEdit*, QString> rows[] = {{f.vitesse, "mm/s"},
                                                   {f.Poincon, "mm"},
                                                   {f.PasmotY, "mm"},
                                                   {f.NbpasY, ""},
                                                   {f.Dist_cartons, "mm"}};
    int r = 0;
    // r++ hands each pair the next row, 0 to 4; the empty unit of NbpasY still takes up a row like
    // the others.
    for (const auto& [e, unit] : rows) {
        set_short_width(e, 5);
        add_setting_row(g, r++, 0, e, unit);
    }
    g->setColumnStretch(0, 1);
}

// Does not use add_setting_row for Text11: its label goes on a line of its own over two columns,
// the edit and "mm" share the next, and Demipas follows in row 2.
void build_x_settings(Form1& f, QWidget* page) {
    f.Frame7 = make_frame("Frame7", "Paramètres X", page);
    QGridLayout* g = frame_grid(f.Frame7);
    f.Text11 = make_setting_edit("Text11", f.Frame7);
    set_short_width(f.Text11, 5);
    f.Demipas = make_setting_check("Demipas", f.Frame7);
    g->addWidget(make_label(setting_label(f.Text11), f.Frame7), 0, 0, 1, 2);
    g->addWidget(f.Text11, 1, 0);
    g->addWidget(make_label("mm", f.Frame7), 1, 1);
    g->addWidget(f.Demipas, 2, 0, 1, 2);
}

// PontY gets no label, the frame's title standing for it. The button spans both columns while
// column 1 takes the spare width, which keeps the edit short at the left.
void build_bridge_setting(Form1& f, QWidget* page) {
    f.Frame8 = make_frame("Frame8", "Ponts Y", page);
    QGridLayout* g = frame_grid(f.Frame8);
    f.PontY = make_setting_edit("PontY", f.Frame8);
    set_short_width(f.PontY, 4);
    // BridgePlanner takes the caption "Définir" to mean that the planner is closed, so the
    // spelling must stay the same as there.
    f.Def_ponts = make_button("Def_ponts", "Définir", f.Frame8);
    g->addWidget(f.PontY, 0, 0);
    g->addWidget(f.Def_ponts, 1, 0, 1, 2);
    g->setColumnStretch(1, 1);
}

// Lays the planner out in two halves: inputs, steps and buttons in columns 0 to 3, the solutions
// in column 4, which alone stretches when the frame widens.
void build_bridge_planner(Form1& f, QWidget* page) {
    f.Calc_ponts = make_frame("Calc_ponts", "Calcul ponts Y", page);
    QGridLayout* g = frame_grid(f.Calc_ponts);
    g->setHorizontalSpacing(3);
    QWidget* p = f.Calc_ponts;
    f.Text14 = make_setting_edit("Text14", p);
    f.Text15 = make_setting_edit("Text15", p);
    f.Text17 = make_setting_edit("Text17", p);
    for (QLineEdit* e : {f.Text14, f.Text15, f.Text17})
        set_short_width(e, 5);
    g->addWidget(make_label("Pont souhaité", p), 0, 0, 1, 3);
    add_setting_row(g, 1, 0, f.Text14, "mm");
    add_setting_row(g, 2, 0, f.Text15, "mm");
    add_setting_row(g, 3, 0, f.Text17, "Poinçon");
    // Rows 0 to 3 are taken by the heading and the three inputs, so the steps start at 4; r ends
    // at 8.
    int r = 4;
    for (const char* step :
         {"- Définir mini et maxi", "- Calculer", "- Sélectionner", "- Appliquer"})
        g->addWidget(make_label(QString::fromUtf8(step), p), r++, 0, 1, 3);

    f.Calculer_ponts_Y = make_button("Calculer_ponts_Y", "Calculer", p);
    f.Appliquer_ponts = make_button("Appliquer_ponts", "Appliquer", p);
    g->addWidget(f.Calculer_ponts_Y, 1, 3);
    g->addWidget(f.Appliquer_ponts, 3, 3);

    g->addWidget(make_label("Solutions proposées (mm)", p), 0, 4);
    g->addWidget(make_label("Long pont  -  Précision perfo", p), 1, 4);
    f.Liste_pont = new QListWidget(p);
    f.Liste_pont->setObjectName("Liste_pont");
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont); // rows are columns of text
    // The system's fixed font comes with a size of its own; taking the frame's keeps the rows in
    // scale with the labels around them.
    fixed.setPointSizeF(p->font().pointSizeF());
    f.Liste_pont->setFont(fixed);
    // Measured with the font the list really uses, after its size is set; measuring before would
    // give the width for another size.
    const int row = QFontMetrics(fixed).horizontalAdvance(QString(31, QLatin1Char('0')));
    f.Liste_pont->setMinimumWidth(row + p->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    // With r at 8 the span is 6, rows 2 to 7. Adding a step above lengthens the list by one row
    // without a change here.
    g->addWidget(f.Liste_pont, 2, 4, r - 2, 1);
    // Companion list for the counts behind each visible row. It is given a parent but no grid
    // cell, and has to be hidden explicitly or it would be drawn over the frame's corner.
    f.Liste_pont_int = new QListWidget(p);
    f.Liste_pont_int->setObjectName("Liste_pont_int");
    f.Liste_pont_int->hide();
    g->setColumnStretch(4, 1);
    f.Calc_ponts->hide();
}

// Creates the serial axes fields although the frame stays hidden, so that the members of Form1
// point to real widgets and can be read and written like visible ones.
void build_serial_axes(Form1& f, QWidget* page) {
    f.Frame1 = make_frame("Frame1", "Axes (port série)", page);
    QGridLayout* g = frame_grid(f.Frame1);
    QWidget* p = f.Frame1;
    f.Text3 = make_setting_edit("Text3", p);
    f.Text5 = make_setting_edit("Text5", p);
    f.Text6 = make_setting_edit("Text6", p);
    f.ReferenceX = make_setting_edit("ReferenceX", p);
    // Text2 and Text4 are plain edits, not made by make_setting_edit, so their object names are
    // set by hand.
    f.Text2 = new QLineEdit(p);
    f.Text2->setObjectName("Text2");
    f.Text4 = new QLineEdit(p);
    f.Text4->setObjectName("Text4");
    for (int i = 0; i < 2; ++i)
        f.Label1[i] = make_label(QString(), p, i == 0 ? "Label1(0)" : "Label1(1)");
    int r = 0;
    // Puts the four edits into rows 0 to 3 of column 1. The X count then goes into row 4 and,
    // after the r++ in the Label1[0] line, the Y count into row 5.
    for (QLineEdit* e : {f.Text3, f.Text5, f.Text6, f.ReferenceX})
        g->addWidget(e, r++, 1);
    g->addWidget(make_label("Nombre de Pas X", p), r, 0);
    g->addWidget(f.Text2, r, 1);
    g->addWidget(f.Label1[0], r++, 2);
    g->addWidget(make_label("Nombre de pas Y", p), r, 0);
    g->addWidget(f.Text4, r, 1);
    g->addWidget(f.Label1[1], r, 2);
    f.Frame1->hide();
}
} // namespace

// Each builder touches only the members it creates, so none depends on another having run. All of
// them assign new widgets to f, so a second call would replace the pointers while the first
// widgets still belong to the page.
void build_axis_settings(Form1& f, QWidget* page) {
    build_y_settings(f, page);
    build_x_settings(f, page);
    build_bridge_setting(f, page);
    build_bridge_planner(f, page);
    build_serial_axes(f, page);
}

} // namespace grivo
