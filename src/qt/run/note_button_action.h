#pragma once
// The note button action the punching run needs from the manual commands, without depending
// on them: show the name of the note of track j and bring the head over track j.

namespace grivo {

class NoteButtonAction {
public:
    virtual ~NoteButtonAction() = default;
    virtual void perfo_Click(int j) = 0;
    // The name of the note of track j in affiche_note, alone.
    virtual void affiche_note(int j) = 0;
};

} // namespace grivo
