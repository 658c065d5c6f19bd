/*
 * Holds the fixed list of sounds and makes the display name of a program from it.
 */
#include "score/sound_presets.h"

namespace grivo {

const std::vector<SoundPreset>& sound_presets() {
    // Built at the first call and kept, so the returned reference stays valid.
    static const std::vector<SoundPreset> presets = {
        {19, "Orgue d'église"},
        {20, "Orgue à anches"},
        {16, "Orgue électrique"},
        {21, "Accordéon"},
        {82, "Calliope"},
        {73, "Flûte"},
        {72, "Piccolo"},
        {10, "Boîte à musique"},
        {8, "Célesta"},
        {6, "Clavecin"},
        {0, "Piano"},
    };
    return presets;
}

// Programs are stored from 0 and shown from 1: 73 gives "Flûte (74)".
QString nom_du_programme(int programme) {
    for (const SoundPreset& p : sound_presets())
        if (p.programme == programme) return QString("%1 (%2)").arg(p.nom).arg(programme + 1);
    return QString("Programme %1").arg(programme + 1);
}

} // namespace grivo
