#pragma once
// The service message after a MIDI file was read and converted, when the read did not go to
// its end: a plan made of part of a file must never be announced as ready.

#include <string>

namespace grivo::score {

// "Lecture incomplète du fichier Midi - " + the duration text + " - " + the length text.
std::string message_lecture_incomplete(const std::string& texte_duree,
                                       const std::string& texte_longueur);

// When the plan holds no entry: "Aucune note à perforer dans ce fichier Midi".
inline constexpr const char* kPlanVide = "Aucune note à perforer dans ce fichier Midi";

} // namespace grivo::score
