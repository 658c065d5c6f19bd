/*
 * Carries out what follows from ticking an option: a new caption and new note names, a change of
 * the punch settings, or a reminder. The reactions hang on toggled, so they run on a change made
 * by code as well as on a click, but not when the state stays the same.
 */
#include "config/option_reactions.h"

#include "app/dialogs.h"
#include "config/axis_settings_panels.h"
#include "config/note_tools_panels.h"

#include <QCheckBox>
#include <QLineEdit>

namespace grivo {

OptionReactions::OptionReactions(OptionsPanel& Frame9, TrackCalculatorPanel& Calcul_X,
                                 YSettingsPanel& Frame4, BridgeSettingPanel& Frame8,
                                 Dialogs& dialogs, QObject* parent)
    : QObject(parent), frame9_(Frame9), frame4_(Frame4), frame8_(Frame8), dialogs_(dialogs) {
    // Calcul_X is needed only for this wiring and is not kept. Connecting runs none of the
    // reactions.
    connect(Frame9.Check3, &QCheckBox::toggled, this, [this] { Check3_Click(); });
    connect(Frame9.Check4, &QCheckBox::toggled, this, [this] { Check4_Click(); });
    connect(Calcul_X.Check6, &QCheckBox::toggled, this, [this] { Check6_Click(); });
}

void OptionReactions::Check3_Click() {
    frame9_.Check3->setText(QString::fromUtf8(config::check3_caption(frame9_.Check3->isChecked())));
    construction_nom_note();
}

void OptionReactions::Check4_Click() {
    const bool mechanical = frame9_.Check4->isChecked();
    frame9_.Text16->setEnabled(mechanical);
    // Unticking only locks Text16: NbpasY and PontY keep "1" and "0", as their former values are
    // not stored.
    if (mechanical) {
        frame4_.NbpasY->setText("1");
        frame8_.PontY->setText("0");
    }
}

void OptionReactions::Check6_Click() {
    // Shown on unticking too, since the state is not looked at.
    dialogs_.message("Penser à vérifier la valeur du talon");
}

void OptionReactions::construction_nom_note() {
    config::build_note_names(nom_note_, frame9_.Check3->isChecked());
}

} // namespace grivo
