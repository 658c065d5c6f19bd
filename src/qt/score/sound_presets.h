#pragma once
// The General MIDI presets the book view offers to hear a book with: the organs first (the
// church organ, the default), then other instruments of the fairground and the parlour.

#include <QString>
#include <vector>

namespace grivo {

struct SoundPreset {
    int programme = 0; // General MIDI program, 0..127
    QString nom;       // as the menu shows it
};

const std::vector<SoundPreset>& sound_presets();

// "Orgue d'église (20)": the name and the program as General MIDI lists number it (1..128);
// "Programme 45" for a program the list does not name.
QString nom_du_programme(int programme);

} // namespace grivo
