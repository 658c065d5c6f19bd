/*
 * Builds the frame that shows the axis counters, holds the amounts and settings of the moves, and
 * carries the command buttons, lamps and fault line. The constructor fills a four-column grid from
 * top to bottom and leaves public pointers, through which other classes read the texts and set the
 * labels; it connects no signal itself. After that the panel's only behaviour is to enable or
 * disable the motion buttons as a group.
 */
#include "run/axes_panel.h"

#include "app/backgrounds.h"
#include "app/caption_label.h"
#include "app/setting_widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace grivo {

namespace {

// The minimum width keeps the grid from shifting as the number gains digits. The "0" is only a
// starting text; AxisPrimitives writes the later values.
CaptionLabel* counter(const char* name, QWidget* parent) {
    auto* l = new CaptionLabel("0", parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(60);
    return l;
}

// A lamp is a framed label whose background colour is its state; it starts white, which is the
// unlit colour.
QLabel* lamp(const char* name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setFixedSize(14, 14);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    setBackground(l, Qt::white);
    return l;
}

} // namespace

AxesPanel::AxesPanel(QWidget* page) : QGroupBox("Paramètres des 3 axes", page) {
    setObjectName("axe");
    QGridLayout* g = frame_grid(this);
    QWidget* p = this;

    LabelX = counter("LabelX", p);
    LabelY = counter("LabelY", p);
    g->addWidget(make_label("X", p), 0, 0, Qt::AlignRight);
    g->addWidget(LabelX, 0, 1);
    g->addWidget(make_label("Y", p), 0, 2, Qt::AlignRight);
    g->addWidget(LabelY, 0, 3);

    CommandeX_P = make_button("CommandeX_P", "X", p, "Déplacement X de Nb Pas X");
    CommandeX_M = make_button("CommandeX_M", "X-", p, "Déplacement X- de Nb Pas X");
    CommandeY_M = make_button("CommandeY_M", "Y", p, "Déplacement Y de Nb Pas Y");
    CommandeZ_M = make_button("CommandeZ_M", "Z", p, "Perforation");
    OrigineX_M = make_button("OrigineX_M", "OrigineX", p, "Recherche de l'origine sur l'axe X");
    RAZ = make_button("RAZ", "RAZ", p, "Annulation de toutes les commandes envoyées à la machine");
    auto* commands = new QHBoxLayout;
    commands->setSpacing(3);
    for (QPushButton* b : {CommandeX_P, CommandeX_M, CommandeY_M, CommandeZ_M, OrigineX_M, RAZ}) {
        // Narrow buttons for the one-letter commands, room for "OrigineX" and "RAZ".
        const int text = b->fontMetrics().horizontalAdvance(b->text()) + 14;
        // With a caption 10 pixels wide, text is 24 and the button is fixed at 30; with 20 pixels
        // it is 34. Longer captions get only a minimum and may grow with the frame.
        if (b->text().size() <= 2)
            b->setFixedWidth(qMax(text, 30));
        else
            b->setMinimumWidth(text);
        commands->addWidget(b);
    }
    g->addLayout(commands, 1, 0, 1, 4);

    nb_PasX = make_setting_edit("nb_PasX", p);
    nb_PasY = make_setting_edit("nb_PasY", p);
    VitesseX = make_setting_edit("VitesseX", p);
    VitesseY = make_setting_edit("VitesseY", p);
    TempoZ = make_setting_edit("TempoZ", p);
    MaxZ = make_setting_edit("MaxZ", p);
    Text_origineX = make_setting_edit("Text_origineX", p);
    dcycle_pwm = make_setting_edit("dcycle_pwm", p);
    Check2 = make_setting_check("Check2", p);
    valid_pwm = make_setting_check("valid_pwm", p);
    const std::pair<QWidget*, QWidget*> rows[] = {{nb_PasX, nb_PasY},
                                                  {VitesseX, VitesseY},
                                                  {TempoZ, MaxZ},
                                                  {Text_origineX, Check2},
                                                  {dcycle_pwm, valid_pwm}};
    // Rows 0 and 1 hold the counters and the buttons. The five pairs fill rows 2 to 6, so the
    // lamps land on row 7 and the fault line on row 8; a new pair shifts both without other
    // changes.
    int r = 2;
    for (const auto& [left, right] : rows) {
        // The cast gives null for the check boxes, so only the edit fields are narrowed.
        for (QWidget* w : {left, right})
            if (auto* e = qobject_cast<QLineEdit*>(w)) set_short_width(e, 5);
        add_setting_row(g, r, 0, left);
        add_setting_row(g, r, 2, right);
        ++r;
    }
    setNormalBackground(dcycle_pwm); // TempoZ follows Check2 (its reaction sets it)

    // Only indices 5 and 7 exist as lamps; the other elements of E stay null.
    E[5] = lamp("E(5)", p);
    E[7] = lamp("E(7)", p);
    add_with_caption(g, r, 0, E[5], make_label("Rech. Origine", p));
    add_with_caption(g, r, 2, E[7], make_label("Cde poinçon", p), 2);
    ++r;

    Label_defaut = make_label(QString(), p, "Label_defaut");
    Label_defaut->setAlignment(Qt::AlignCenter);
    Label_defaut->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Label_defaut->setMinimumHeight(Label_defaut->fontMetrics().height() + 6);
    // Ignored takes the text's width out of the layout, so a long fault message cannot widen the
    // panel.
    Label_defaut->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QPalette pal = Label_defaut->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    Label_defaut->setPalette(pal);
    g->addWidget(Label_defaut, r, 0, 1, 4);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(2, 1);
}

// RAZ is left out, so cancelling does not depend on this switch. The list must match the one in
// Disabled_commande, or a button could stay disabled.
void AxesPanel::Enabled_commande() {
    for (QPushButton* b : {CommandeX_P, CommandeX_M, CommandeY_M, CommandeZ_M, OrigineX_M})
        b->setEnabled(true);
}

void AxesPanel::Disabled_commande() {
    for (QPushButton* b : {CommandeX_P, CommandeX_M, CommandeY_M, CommandeZ_M, OrigineX_M})
        b->setEnabled(false);
}

} // namespace grivo
