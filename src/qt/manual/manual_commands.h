#pragma once
// The manual commands: X, X- and Y jogs, one punch (Z, and "Perforer" of the notes page), the
// origin search (OrigineX, and "Origine" of the notes page), the continuous advance (Avance,
// whose second click, nested inside the first, stops it), RAZ, and the note buttons perfo(i)
// that bring the head over a track; the punching run uses the last through NoteButtonAction.
// Each brackets axis primitives between debut_commande and fin_commande.

#include "run/note_button_action.h"

#include <QObject>
#include <QString>

namespace grivo {

class AxesPanel;
class AxisPrimitives;
class MachineLink;
class MessageLines;
class NotePageButtons;
class OptionReactions;
class PerforationPanel;
class RunProgress;
class RunStateKeeper;
class ScalePanel;
class YSettingsPanel;
struct SharedValues;

class ManualCommands : public QObject, public NoteButtonAction {
    Q_OBJECT
public:
    struct Controls {
        AxesPanel& axe;            // the jog buttons, RAZ, nb_PasX, nb_PasY
        ScalePanel& Frame2;        // perfo(i), Note(i), Position(i)
        NotePageButtons& notePage; // Origine_N, Perfoman
        YSettingsPanel& Frame4;    // NbpasY
        PerforationPanel& Frame3;  // Avance, affiche_note
    };

    // Connects every button.
    ManualCommands(AxisPrimitives& axes, RunStateKeeper& etat, MachineLink& link, SharedValues& v,
                   const Controls& c, MessageLines& messages, OptionReactions& notes,
                   RunProgress& progress, QObject* parent = nullptr);

    void CommandeX_P_Click();
    void CommandeX_M_Click();
    void CommandeY_M_Click();
    void OrigineX_M_Click();  // also Origine_N
    void CommandeZ_M_Click(); // also Perfoman
    void Avance_Click();
    void RAZ_Click();
    void perfo_Click(int i) override;
    void affiche_note(int i) override;

    bool AvanceContinue = false;

private:
    AxisPrimitives& axes_;
    RunStateKeeper& etat_;
    MachineLink& link_;
    SharedValues& v_;
    Controls c_;
    MessageLines& messages_;
    OptionReactions& notes_;
    RunProgress& progress_;
};

} // namespace grivo
