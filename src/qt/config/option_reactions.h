#pragma once
// Note names and the reactions of the option boxes: note naming (Check3), mechanical reading
// (Check4) and the talon reminder of the reverse order (Check6). Each runs whenever the box's
// value changes, clicked or written by code (a parameter file load).

#include "config/note_names.h"

#include <QObject>

namespace grivo {

class BridgeSettingPanel;
class Dialogs;
class OptionsPanel;
class TrackCalculatorPanel;
class YSettingsPanel;

class OptionReactions : public QObject {
    Q_OBJECT
public:
    OptionReactions(OptionsPanel& Frame9, TrackCalculatorPanel& Calcul_X, YSettingsPanel& Frame4,
                    BridgeSettingPanel& Frame8, Dialogs& dialogs, QObject* parent = nullptr);

    void Check3_Click(); // caption "Do Ré Mi " / "  A B C ", note names rebuilt
    void Check4_Click(); // Text16 follows the box; ticked: NbpasY "1", PontY "0"
    void Check6_Click(); // "Penser à vérifier la valeur du talon"

    // The name of every MIDI note number, French or letter names as Check3 says; empty until
    // the first build.
    const config::NoteNames& nom_note() const { return nom_note_; }
    void construction_nom_note();

private:
    OptionsPanel& frame9_;
    YSettingsPanel& frame4_;
    BridgeSettingPanel& frame8_;
    Dialogs& dialogs_;
    config::NoteNames nom_note_{};
};

} // namespace grivo
