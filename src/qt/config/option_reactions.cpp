#include "config/option_reactions.h"

#include "app/backgrounds.h"
#include "app/dialogs.h"
#include "app/form1.h"

#include <QCheckBox>
#include <QLineEdit>

namespace grivo {

OptionReactions::OptionReactions(Form1& f) : QObject(&f), f_(f) {
    connect(f.Check2, &QCheckBox::toggled, this, [this] { Check2_Click(); });
    connect(f.Check3, &QCheckBox::toggled, this, [this] { Check3_Click(); });
    connect(f.Check4, &QCheckBox::toggled, this, [this] { Check4_Click(); });
    connect(f.Check6, &QCheckBox::toggled, this, [this] { Check6_Click(); });
    Check2_Click();
}

void OptionReactions::Check2_Click() {
    const bool automatic = f_.Check2->isChecked();
    f_.TempoZ->setEnabled(!automatic);
    if (automatic)
        setGreyBackground(f_.TempoZ);
    else
        setNormalBackground(f_.TempoZ);
}

void OptionReactions::Check3_Click() {
    f_.Check3->setText(QString::fromUtf8(config::check3_caption(f_.Check3->isChecked())));
    f_.construction_nom_note();
}

void OptionReactions::Check4_Click() {
    const bool mechanical = f_.Check4->isChecked();
    f_.Text16->setEnabled(mechanical);
    if (mechanical) {
        f_.NbpasY->setText("1");
        f_.PontY->setText("0");
    }
}

void OptionReactions::Check6_Click() {
    f_.dialogs->message(&f_, "Penser à vérifier la valeur du talon");
}

} // namespace grivo
