/*
 * Joins the fixed French warning and the two given texts with " - " between them.
 */
#include "score/import_message.h"

namespace grivo::score {

std::string message_lecture_incomplete(const std::string& texte_duree,
                                       const std::string& texte_longueur) {
    return "Lecture incomplète du fichier Midi - " + texte_duree + " - " + texte_longueur;
}

} // namespace grivo::score
