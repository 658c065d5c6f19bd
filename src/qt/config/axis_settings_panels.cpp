/*
 * Builds the group boxes for the motor and punch settings: each constructor creates its widgets as
 * children of the box, stores their pointers in the public members and sets them out in a grid. No
 * signal is connected here; BridgePlanner and OptionReactions reach the widgets through those
 * members, so the pointers are good only while the box lives. The planner and the serial axes box
 * end their constructors hidden.
 */
#include "config/axis_settings_panels.h"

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

YSettingsPanel::YSettingsPanel(QWidget* page) : QGroupBox("Paramètres Y", page) {
    setObjectName("Frame4");
    QGridLayout* g = frame_grid(this);
    g->setHorizontalSpacing(2);
    QWidget* p = this;
    vitesse = make_setting_edit("vitesse", p);
    Poincon = make_setting_edit("Poincon", p);
    PasmotY = make_setting_edit("PasmotY", p);
    NbpasY = make_setting_edit("NbpasY", p);
    Dist_cartons = make_setting_edit("Dist_cartons", p);
    // The pairs copy the pointers, so the edits must exist before this table, which would
    // otherwise hold null. Table order is grid order: vitesse lands in row 0, Dist_cartons in row
    // 4.
    const std::pair<QLineEdit*, QString> rows[] = {
        {vitesse, "mm/s"}, {Poincon, "mm"}, {PasmotY, "mm"}, {NbpasY, ""}, {Dist_cartons, "mm"}};
    int r = 0;
    for (const auto& [e, unit] : rows) {
        set_short_width(e, 5);
        add_setting_row(g, r++, 0, e, unit);
    }
    // Column 0 takes the spare width, so the columns after it keep to what their contents need.
    g->setColumnStretch(0, 1);
}

XSettingsPanel::XSettingsPanel(QWidget* page) : QGroupBox("Paramètres X", page) {
    setObjectName("Frame7");
    QGridLayout* g = frame_grid(this);
    Text11 = make_setting_edit("Text11", this);
    set_short_width(Text11, 5);
    Demipas = make_setting_check("Demipas", this);
    // The label has row 0 to itself across both columns, with the edit and its unit below, so a
    // long text does not push the short field aside.
    g->addWidget(make_label(setting_label(Text11), this), 0, 0, 1, 2);
    g->addWidget(Text11, 1, 0);
    g->addWidget(make_label("mm", this), 1, 1);
    g->addWidget(Demipas, 2, 0, 1, 2);
    // Built directly, unlike Demipas, because it is no .set setting; its object name therefore has
    // to be set here as well.
    Mode_rapide = new QCheckBox("Mode rapide", this);
    Mode_rapide->setObjectName("Mode_rapide");
    Mode_rapide->setToolTip("Rampes d'accélération et commandes en file, avec le microprogramme "
                            "Grivo seulement");
    g->addWidget(Mode_rapide, 3, 0, 1, 2);
}

BridgeSettingPanel::BridgeSettingPanel(QWidget* page) : QGroupBox("Ponts Y", page) {
    setObjectName("Frame8");
    QGridLayout* g = frame_grid(this);
    PontY = make_setting_edit("PontY", this);
    set_short_width(PontY, 4);
    // The caption is also the state: BridgePlanner::Def_ponts_Click opens the planner only while
    // it reads exactly "Définir", so both places must change together.
    Def_ponts = make_button("Def_ponts", "Définir", this);
    g->addWidget(PontY, 0, 0);
    g->addWidget(Def_ponts, 1, 0, 1, 2);
    g->setColumnStretch(1, 1);
}

BridgePlannerPanel::BridgePlannerPanel(QWidget* page) : QGroupBox("Calcul ponts Y", page) {
    setObjectName("Calc_ponts");
    QGridLayout* g = frame_grid(this);
    g->setHorizontalSpacing(3);
    QWidget* p = this;
    Text14 = make_setting_edit("Text14", p);
    Text15 = make_setting_edit("Text15", p);
    Text17 = make_setting_edit("Text17", p);
    for (QLineEdit* e : {Text14, Text15, Text17})
        set_short_width(e, 5);
    g->addWidget(make_label("Pont souhaité", p), 0, 0, 1, 3);
    add_setting_row(g, 1, 0, Text14, "mm");
    add_setting_row(g, 2, 0, Text15, "mm");
    add_setting_row(g, 3, 0, Text17, "Poinçon");
    // The four steps fill rows 4 to 7 and leave r at 8, from which the row span of Liste_pont is
    // worked out.
    int r = 4;
    for (const char* step :
         {"- Définir mini et maxi", "- Calculer", "- Sélectionner", "- Appliquer"})
        g->addWidget(make_label(QString::fromUtf8(step), p), r++, 0, 1, 3);

    Calculer_ponts_Y = make_button("Calculer_ponts_Y", "Calculer", p);
    Appliquer_ponts = make_button("Appliquer_ponts", "Appliquer", p);
    g->addWidget(Calculer_ponts_Y, 1, 3);
    g->addWidget(Appliquer_ponts, 3, 3);

    g->addWidget(make_label("Solutions proposées (mm)", p), 0, 4);
    g->addWidget(make_label("Long pont  -  Précision perfo", p), 1, 4);
    Liste_pont = new QListWidget(p);
    Liste_pont->setObjectName("Liste_pont");
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont); // rows are columns of text
    fixed.setPointSizeF(p->font().pointSizeF());
    Liste_pont->setFont(fixed);
    // Room for 31 characters of the fixed font; the scroll bar and 4 pixels come on top so that a
    // long list does not hide the end of a row.
    const int row = QFontMetrics(fixed).horizontalAdvance(QString(31, QLatin1Char('0')));
    Liste_pont->setMinimumWidth(row + p->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    // From row 2, under the two headings, over 8 - 2 = 6 rows, so the list ends level with the
    // last step in row 7.
    g->addWidget(Liste_pont, 2, 4, r - 2, 1);
    // Row n here belongs to row n of Liste_pont, and BridgePlanner reads the counts from it. It is
    // in no layout, so without hide() it would lie over the box's top left corner.
    Liste_pont_int = new QListWidget(p);
    Liste_pont_int->setObjectName("Liste_pont_int");
    Liste_pont_int->hide();
    g->setColumnStretch(4, 1);
    // An explicit hide() outlasts the showing of the page: the box appears only when it is shown
    // itself.
    hide();
}

SerialAxesPanel::SerialAxesPanel(QWidget* page) : QGroupBox("Axes (port série)", page) {
    setObjectName("Frame1");
    QGridLayout* g = frame_grid(this);
    QWidget* p = this;
    Text3 = make_setting_edit("Text3", p);
    Text5 = make_setting_edit("Text5", p);
    Text6 = make_setting_edit("Text6", p);
    ReferenceX = make_setting_edit("ReferenceX", p);
    Text2 = new QLineEdit(p);
    Text2->setObjectName("Text2");
    Text4 = new QLineEdit(p);
    Text4->setObjectName("Text4");
    for (int i = 0; i < 2; ++i)
        Label1[i] = make_label(QString(), p, i == 0 ? "Label1(0)" : "Label1(1)");
    int r = 0;
    // These take rows 0 to 3 with no label beside them. Then r is 4 for the X count, and the r++
    // on Label1[0] makes it 5 for the Y count.
    for (QLineEdit* e : {Text3, Text5, Text6, ReferenceX})
        g->addWidget(e, r++, 1);
    g->addWidget(make_label("Nombre de Pas X", p), r, 0);
    g->addWidget(Text2, r, 1);
    g->addWidget(Label1[0], r++, 2);
    g->addWidget(make_label("Nombre de pas Y", p), r, 0);
    g->addWidget(Text4, r, 1);
    g->addWidget(Label1[1], r, 2);
    hide();
}

} // namespace grivo
