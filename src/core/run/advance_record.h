#pragma once
// The cardboard has no sensor: where it stands is what the context says. So an advance in
// flight is written down before its "MY" goes ("advance from step a to step b under way") and
// cleared once its answer is applied; a restore that finds it knows the cardboard may stand at
// either end and asks the operator, or takes the answer of the command line
// (--position-carton N). The texts of that question and of the other checks of the cardboard
// (a jog during a stop, a side file that could not be written) are here too.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace grivo::run {

struct AvanceEnCours {
    std::int32_t a = 0; // the step the cardboard left
    std::int32_t b = 0; // the step it was sent to

    bool operator==(const AvanceEnCours&) const = default;
};

// The advance of the run from `a` to `b` is worth writing down: it moves the cardboard.
inline bool a_noter(std::int32_t a, std::int32_t b) {
    return a != b;
}

// "Coupure pendant une avance : le carton est-il au pas a, au pas b, ou ailleurs ?"
std::string question_coupure(long long a, long long b);
// The buttons of that question, in order: "Pas a", "Pas b", "Ailleurs".
std::string bouton_pas(long long pas);
inline constexpr const char* kBoutonAilleurs = "Ailleurs";

// "Ailleurs": the operator brings the cardboard back to the mark of step a; the run resumes
// there.
std::string amener_au_repere(long long a);

// Where the resume starts, given the record and the operator's answer.
struct PositionCarton {
    bool ok = false;
    std::int32_t pas = 0;
    std::string message; // why it is refused
};
// The button chosen: 0 step a, 1 step b, 2 elsewhere (brought back to a); nothing: no answer,
// refused with the question.
PositionCarton position_choisie(const AvanceEnCours& avance, std::optional<int> bouton);
// --position-carton N: N must be a or b, written as a whole number.
PositionCarton position_de_l_option(const AvanceEnCours& avance, const std::string& n);

// The option given while the context records no advance: said on a line, then ignored.
inline constexpr const char* kPositionCartonIgnoree =
    "Option --position-carton ignorée : aucune avance en cours dans le contexte";

// "Continuer" after the cardboard was jogged during the stop: how far, and where to bring it
// back before "Continuer" again.
std::string carton_deplace(long long pas_moteur, long long pas);

// The .sav was written but not its side file NAME.sav.grivo: told as that.
std::string annexe_non_ecrite(std::string_view raison);

} // namespace grivo::run
