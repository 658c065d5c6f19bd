#pragma once
// The delayed start: the operator's answer read as a time of day, and the tick that starts the
// run once that time has passed. Times of day are seconds since midnight (0..86399); no date.

#include <string>
#include <string_view>

namespace grivo::run {

// Prompt of the input box.
inline constexpr const char* kInvitePerfoRetard =
    "Heure de démarrage de la perforation :\r\n\n(Format : hh:mn)";

// A time of day written "hh:mm:ss" (the default answer and the message).
std::string texte_heure(int secondes);

struct DelayedStart {
    bool ok = false;
    std::string message;              // French refusal: empty answer or not a time; nothing starts
    int heure_depart = 0;             // the answer, seconds since midnight
    std::string Label_defautP;        // "Début perforation différé à : 14:30:00"
    bool demarrer_maintenant = false; // the answer is the time the box was opened: start now
};
// Reads "h:mm" or "h:mm:ss" (hours 0-23, minutes and seconds 0-59, blanks around allowed).
// `maintenant` is the time of day when the box was opened.
DelayedStart reponse_perfo_retard(std::string_view reponse, int maintenant);

// Tick of Timer2: start when the time of day is later than heure_depart and no run is under way.
bool depart_differe_du(int maintenant, int heure_depart, bool perforationEnCours);

} // namespace grivo::run
