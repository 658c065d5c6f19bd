/*
 * Builds the French texts about the cardboard's position and turns an answer, from a button or the
 * command line, into the step where the run resumes. Both resolvers yield only an end of the
 * recorded advance; a refusal has pas 0, so test ok first.
 */
#include "run/advance_record.h"

#include "app/numbers.h"
#include "run/run_messages.h"

namespace grivo::run {

std::string question_coupure(long long a, long long b) {
    return "Coupure pendant une avance : le carton est-il au pas " + std::to_string(a) +
           ", au pas " + std::to_string(b) + ", ou ailleurs ?";
}

std::string bouton_pas(long long pas) {
    return "Pas " + std::to_string(pas);
}

// Promises a resume at step a, which position_choisie returns for button 2: change both together.
std::string amener_au_repere(long long a) {
    return "Amener le carton au repère du pas " + std::to_string(a) +
           " (voir le guide), puis valider : la perforation reprend au pas " + std::to_string(a);
}

PositionCarton position_choisie(const AvanceEnCours& avance, std::optional<int> bouton) {
    if (!bouton || *bouton < 0 || *bouton > 2)
        return {false, 0, question_coupure(avance.a, avance.b)};
    // With a = 120 and b = 121, button 1 gives 121, buttons 0 and 2 give 120.
    return {true, *bouton == 1 ? avance.b : avance.a, {}};
}

PositionCarton position_de_l_option(const AvanceEnCours& avance, const std::string& n) {
    long long pas = 0;
    // Compared as long long before the cast: a value beyond 32 bits is refused instead of wrapping
    // onto a or b.
    if (strict_integer(n, pas) && (pas == avance.a || pas == avance.b))
        return {true, static_cast<std::int32_t>(pas), {}};
    return {false, 0,
            "Option --position-carton " + apercu(n) + " refusée : le carton est au pas " +
                std::to_string(avance.a) + " ou au pas " + std::to_string(avance.b) + " - " +
                question_coupure(avance.a, avance.b)};
}

std::string carton_deplace(long long pas_moteur, long long pas) {
    return "Le carton a été avancé de " + std::to_string(pas_moteur) +
           " pas moteur depuis l'arrêt : le ramener au repère du pas " + std::to_string(pas) +
           ", puis Continuer";
}

std::string annexe_non_ecrite(std::string_view raison) {
    return "Fichier annexe du contexte non écrit : " + std::string(raison);
}

} // namespace grivo::run
