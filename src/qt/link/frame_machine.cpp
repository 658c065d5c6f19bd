// Page "Moteurs et poinçon": the frame "Interface Machine" with the port number, its label
// (a click starts the port search) and the connection indicator.

#include "app/clickable_label.h"
#include "app/form1.h"
#include "app/frame_builders.h"
#include "app/indicator.h"
#include "app/setting_widgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>

namespace grivo {

void build_machine_frame(Form1& f, QWidget* page) {
    f.Frame5 = make_frame("Frame5", "Interface Machine", page);
    QGridLayout* g = frame_grid(f.Frame5);
    QWidget* p = f.Frame5;
    f.AdressePort = make_setting_edit("AdressePort", p);
    set_short_width(f.AdressePort, 4);
    f.Label3 = new ClickableLabel(setting_label(f.AdressePort), p);
    f.Label3->setObjectName("Label3");
    f.Label3->setCursor(Qt::PointingHandCursor);
    f.Label3->setWordWrap(true);
    f.Shape1 = new Indicator(p);
    f.Shape1->setObjectName("Shape1");
    g->addWidget(f.Shape1, 0, 0);
    g->addWidget(f.Label3, 0, 1, 1, 2);
    g->addWidget(f.AdressePort, 1, 1);
    g->setColumnStretch(2, 1);
    g->setRowStretch(2, 1);
}

} // namespace grivo
