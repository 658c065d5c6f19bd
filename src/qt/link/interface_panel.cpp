/*
 * Lays the port settings out in a grid, with the indicator and the clickable label on row 0 and
 * the number box beneath the label.
 */
#include "link/interface_panel.h"

#include "app/clickable_label.h"
#include "app/indicator.h"
#include "app/setting_widgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>

namespace grivo {

InterfacePanel::InterfacePanel(QWidget* page) : QGroupBox("Interface Machine", page) {
    setObjectName("Frame5");
    QGridLayout* g = frame_grid(this);
    QWidget* p = this;
    AdressePort = make_setting_edit("AdressePort", p);
    set_short_width(AdressePort, 4);
    Label3 = new ClickableLabel(setting_label(AdressePort), p);
    Label3->setObjectName("Label3");
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->setWordWrap(true);
    Shape1 = new Indicator(p);
    Shape1->setObjectName("Shape1");
    g->addWidget(Shape1, 0, 0);
    g->addWidget(Label3, 0, 1, 1, 2);
    g->addWidget(AdressePort, 1, 1);
    // Column 2 and the empty row 2 take the spare space, which holds the widgets at the top left.
    g->setColumnStretch(2, 1);
    g->setRowStretch(2, 1);
}

} // namespace grivo
