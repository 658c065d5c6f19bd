#pragma once
// How long the controller is given to answer a frame: as long as the machine can need for what
// the frame asks (the steps of a move at the speed set, the machine's width for an origin
// search, the punch's pulse and delay), twice over for a slow start or ramp, plus a margin for
// the line and the controller. Past it the frame counts as unanswered: a fault stop.

#include <string>
#include <string_view>
#include <vector>

namespace grivo::run {

// Added to every bound: the line, a busy controller, the computer's own delays.
inline constexpr double kMargeReponseMs = 2000;
// A readiness query or a value exchange ("D", sensors): the controller answers at once.
inline constexpr double kReponseImmediateMs = 1000;

// The bound for a frame whose work lasts `travail_ms`: 2 x travail_ms + kMargeReponseMs.
double limite_reponse_ms(double travail_ms);

// A move of `pas` motor steps (frame units) of Val(periode_us) microseconds each.
double duree_mouvement_ms(double pas, std::string_view periode_us);
// The bound of that move: limite_reponse_ms(duree_mouvement_ms(pas, periode_us)).
double limite_mouvement_ms(double pas, std::string_view periode_us);
// An origin search over a machine `largeur` steps wide (frame units), at Val(VitesseX) us a
// step: the head may cross the width to the sensor and back to the cardboard's edge.
double duree_origine_ms(double largeur, std::string_view VitesseX);
// A punch stroke: Val(TempoZ) + Val(MaxZ) milliseconds (the controller's unit).
double duree_poincon_ms(std::string_view TempoZ, std::string_view MaxZ);
// The bound of a stroke that no watchdog guards (always beyond the watchdog's second):
// limite_reponse_ms(duree_poincon_ms(TempoZ, MaxZ)).
double limite_poincon_ms(std::string_view TempoZ, std::string_view MaxZ);

// The machine's width when the instrument's side file does not give it: the widest track
// position (Position(1..n)) plus Text_origineX, in X motor steps.
double largeur_par_defaut(const std::vector<std::string>& positions,
                          std::string_view Text_origineX);

} // namespace grivo::run
