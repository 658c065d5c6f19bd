// Manual control: the frame "Paramètres des 3 axes" (counters, manual commands, axis and punch
// settings, lamps, fault message line), the frames "Détecteurs" and "Calibration", and the
// buttons "Origine" and "Perforer" of the notes page.

#include "app/backgrounds.h"
#include "app/caption_label.h"
#include "app/form1.h"
#include "app/frame_builders.h"
#include "app/indicator.h"
#include "app/setting_widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace grivo {

namespace {

// The minimum width leaves room for several digits, so the columns beside it do not shift as soon
// as the count grows past "0".
CaptionLabel* counter(const char* name, QWidget* parent) {
    auto* l = new CaptionLabel("0", parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(60);
    return l;
}

// The fixed size keeps the layout from stretching the lamp into a bar, and the box frame keeps it
// visible while its background is white.
QLabel* lamp(const char* name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setFixedSize(14, 14);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    setBackground(l, Qt::white);
    return l;
}

// No colour is set here, so a new indicator starts with the look the Indicator class gives it.
Indicator* indicator(const char* name, const QString& tip, QWidget* parent) {
    auto* i = new Indicator(parent);
    i->setObjectName(QString::fromUtf8(name));
    i->setToolTip(tip);
    return i;
}

// Indicator and caption side by side in a grid cell.
void add_with_caption(QGridLayout* g, int row, int col, QWidget* mark, QLabel* caption,
                      int columns = 1) {
    // The box has no parent until addLayout() hands it to the grid, which then owns it. The
    // caption takes all the stretch, so the mark stays close to its text when the cell widens.
    auto* box = new QHBoxLayout;
    box->setSpacing(4);
    box->addWidget(mark);
    box->addWidget(caption, 1);
    g->addLayout(box, row, col, 1, columns);
}

// The grid has four columns, used as two pairs of caption and field. Counters take row 0, the
// command buttons row 1 and the settings start at row 2; the five setting pairs end at row 6,
// which puts the lamps in row 7 and the fault line in row 8. A new pair in the table moves the
// last two down by itself.
void build_axes(Form1& f, QWidget* page) {
    f.axe = make_frame("axe", "Paramètres des 3 axes", page);
    QGridLayout* g = frame_grid(f.axe);
    QWidget* p = f.axe;

    f.LabelX = counter("LabelX", p);
    f.LabelY = counter("LabelY", p);
    g->addWidget(make_label("X", p), 0, 0, Qt::AlignRight);
    g->addWidget(f.LabelX, 0, 1);
    g->addWidget(make_label("Y", p), 0, 2, Qt::AlignRight);
    g->addWidget(f.LabelY, 0, 3);

    // X has a button for each direction, while Y and Z have a single one.
    f.CommandeX_P = make_button("CommandeX_P", "X", p, "Déplacement X de Nb Pas X");
    f.CommandeX_M = make_button("CommandeX_M", "X-", p, "Déplacement X- de Nb Pas X");
    f.CommandeY_M = make_button("CommandeY_M", "Y", p, "Déplacement Y de Nb Pas Y");
    f.CommandeZ_M = make_button("CommandeZ_M", "Z", p, "Perforation");
    f.OrigineX_M = make_button("OrigineX_M", "OrigineX", p, "Recherche de l'origine sur l'axe X");
    f.RAZ =
        make_button("RAZ", "RAZ", p, "Annulation de toutes les commandes envoyées à la machine");
    // The buttons get a row layout of their own across all four columns, so their differing widths
    // do not dictate the widths of the setting columns below.
    auto* commands = new QHBoxLayout;
    commands->setSpacing(3);
    for (QPushButton* b :
         {f.CommandeX_P, f.CommandeX_M, f.CommandeY_M, f.CommandeZ_M, f.OrigineX_M, f.RAZ}) {
        // Narrow buttons for the one-letter commands, room for "OrigineX" and "RAZ".
        const int text = b->fontMetrics().horizontalAdvance(b->text()) + 14;
        // If "X" is 9 pixels wide, its text width with margin is 23, so the button is fixed at 30.
        // "RAZ" has three characters and takes the sizing of the longer captions: its width is
        // only a minimum and may grow with the row.
        if (b->text().size() <= 2)
            b->setFixedWidth(qMax(text, 30));
        else
            b->setMinimumWidth(text);
        commands->addWidget(b);
    }
    g->addLayout(commands, 1, 0, 1, 4);

    f.nb_PasX = make_setting_edit("nb_PasX", p);
    f.nb_PasY = make_setting_edit("nb_PasY", p);
    f.VitesseX = make_setting_edit("VitesseX", p);
    f.VitesseY = make_setting_edit("VitesseY", p);
    f.TempoZ = make_setting_edit("TempoZ", p);
    f.MaxZ = make_setting_edit("MaxZ", p);
    f.Text_origineX = make_setting_edit("Text_origineX", p);
    f.dcycle_pwm = make_setting_edit("dcycle_pwm", p);
    f.Check2 = make_setting_check("Check2", p);
    f.valid_pwm = make_setting_check("valid_pwm", p);
    // The table copies the pointers, so all the widgets it names must be created above it. It is
    // typed as QWidget because edits and check boxes share the rows.
    const std::pair<QWidget*, QWidget*> rows[] = {{f.nb_PasX, f.nb_PasY},
                                                  {f.VitesseX, f.VitesseY},
                                                  {f.TempoZ, f.MaxZ},
                                                  {f.Text_origineX, f.Check2},
                                                  {f.dcycle_pwm, f.valid_pwm}};
    int r = 2;
    for (const auto& [left, right] : rows) {
        // The cast gives null for Check2 and valid_pwm, so only the line edits are narrowed, to a
        // width meant for five characters.
        for (QWidget* w : {left, right})
            if (auto* e = qobject_cast<QLineEdit*>(w)) set_short_width(e, 5);
        add_setting_row(g, r, 0, left);
        add_setting_row(g, r, 2, right);
        ++r;
    }
    setNormalBackground(f.dcycle_pwm); // TempoZ follows Check2 (its reaction sets it)

    // The array index and the number in the object name are kept equal, so the same lamp is meant
    // whether it is reached through the array or by its name.
    f.E[5] = lamp("E(5)", p);
    f.E[7] = lamp("E(7)", p);
    add_with_caption(g, r, 0, f.E[5], make_label("Rech. Origine", p));
    add_with_caption(g, r, 2, f.E[7], make_label("Cde poinçon", p), 2);
    ++r;

    f.Label_defaut = make_label(QString(), p, "Label_defaut");
    f.Label_defaut->setAlignment(Qt::AlignCenter);
    f.Label_defaut->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Reserves the height of one line of text plus a margin, so the frame does not jump when a
    // message appears in the empty label or is cleared.
    f.Label_defaut->setMinimumHeight(f.Label_defaut->fontMetrics().height() + 6);
    // The horizontal policy ignores the width of the text: a long fault message is cut at the
    // label's edge instead of widening the whole frame.
    f.Label_defaut->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Works on a copy of the label's palette, so its other colours stay as they were.
    QPalette pal = f.Label_defaut->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    f.Label_defaut->setPalette(pal);
    g->addWidget(f.Label_defaut, r, 0, 1, 4);
    // Spare width goes to the two caption columns; the field columns have no stretch and keep
    // their short width.
    g->setColumnStretch(0, 1);
    g->setColumnStretch(2, 1);
}

void build_detectors(Form1& f, QWidget* page) {
    f.Detecteur = make_frame("Détecteur", "Détecteurs", page);
    QGridLayout* g = frame_grid(f.Detecteur);
    QWidget* p = f.Detecteur;
    f.Check1 = make_setting_check("Check1", p);
    f.Label67 = make_label(setting_label(f.Check1), p, "Label67");
    // The caption is carried by Label67 beside the box, so the box's own text is emptied to avoid
    // showing it twice.
    f.Check1->setText(QString());
    add_with_caption(g, 0, 0, f.Check1, f.Label67);
    f.visu_detecteurs = make_button("visu_detecteurs", "Visualisation des détecteurs", p,
                                    "Validation de l'affichage des détecteurs");
    g->addWidget(f.visu_detecteurs, 1, 0, 1, 2);

    f.Poin_B = indicator("Poin_B", "Etat du capteur bas (Rouge = capteur démasqué)", p);
    f.Poin_H = indicator("Poin_H", "Etat du capteur haut (Rouge = capteur démasqué)", p);
    // Only element 4 of Det_L and element 3 of Det_T are filled here; code that walks either array
    // must not count on a widget in the other places.
    f.Det_L[4] = indicator("Det_L(4)", "Etat du capteur linéaire (Rouge = capteur démasqué)", p);
    f.Det_T[3] = indicator("Det_T(3)", "Etat du capteur rotatif (Rouge = capteur démasqué)", p);
    f.Label23 = make_label("Poinçon bas", p, "Label23");
    f.Label22 = make_label("Poinçon haut", p, "Label22");
    add_with_caption(g, 2, 0, f.Poin_B, f.Label23);
    add_with_caption(g, 2, 1, f.Poin_H, f.Label22);
    add_with_caption(g, 3, 0, f.Det_L[4], make_label("Linéaire", p));
    add_with_caption(g, 3, 1, f.Det_T[3], make_label("Tournant", p));
    // Row 4 holds nothing and takes the spare height, which keeps the rows above packed at the
    // top.
    g->setRowStretch(4, 1);
}

void build_calibration(Form1& f, QWidget* page) {
    f.Calibration_axes = make_frame("Calibration_axes", "Calibration", page);
    QGridLayout* g = frame_grid(f.Calibration_axes);
    QWidget* p = f.Calibration_axes;
    f.CalibrerX = make_button("CalibrerX", "Cal. X", p, "Aide à la calibration du moteur X");
    f.CalibrerY = make_button("CalibrerY", "Cal. Y", p, "Aide à la calibration du moteur Y");
    f.CalibrerZ =
        make_button("CalibrerZ", "Cal. Z", p, "Aide à la calibration du dispositif de perforation");
    f.Stop_cal =
        make_button("Stop_cal", "Arrêt calibration", p, "Arrêt d'un processus de calibration");
    // The status is a line edit made read-only: the calibrations replace its text, but the user
    // cannot type in it.
    f.Calibration = new QLineEdit("Attente calibration", p);
    f.Calibration->setObjectName("Calibration");
    f.Calibration->setReadOnly(true);
    g->addWidget(f.CalibrerX, 0, 0);
    g->addWidget(f.CalibrerY, 0, 1);
    g->addWidget(f.CalibrerZ, 0, 2);
    // The stop button and the status box each span the three columns, so they line up with the row
    // of calibration buttons above.
    g->addWidget(f.Stop_cal, 1, 0, 1, 3);
    g->addWidget(f.Calibration, 2, 0, 1, 3);
    g->setRowStretch(3, 1);
}
} // namespace

// These calls fill the widget pointers of f, so they must come before any code that connects or
// reads those widgets. The two buttons made last are children of the page but join no layout here.
void build_manual_frames(Form1& f, QWidget* page) {
    build_axes(f, page);
    build_detectors(f, page);
    build_calibration(f, page);
    f.Origine_N = make_button("Origine_N", "Origine", page, "Activation de la recherche d'origine");
    f.Perfoman =
        make_button("Perfoman", "Perforer", page, "Perforation à l'endroit où se trouve la tête");
}

} // namespace grivo
