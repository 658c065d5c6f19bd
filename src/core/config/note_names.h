#pragma once
// Display names of MIDI note numbers (nom_note), French solfège or letters, no octave number.

#include <array>
#include <string>

namespace grivo::config {

using NoteNames = std::array<std::string, 128>; // nom_note, starts empty

// Writes the names of notes 0..119 from the naming chosen by Check3; 120..127 are left as
// they are.
void build_note_names(NoteNames& table, bool solfege /*Check3 checked*/);

// Caption of Check3 after a change: "Do Ré Mi " checked, "  A B C " unchecked.
const char* check3_caption(bool checked);

// Name of the note whose number is the text of Note(i) (nearest whole number); "" when the
// text is not a number or the number is outside 0..127.
std::string note_name_for(const NoteNames& table, const std::string& noteText);

} // namespace grivo::config
