/*
 * Builds the French sentences of the run that depend on a port, a step, a cause or the outcome of
 * a save. The functions only return text, and some are built on others, so a change of wording in
 * verifier_carton or contexte_non_sauvegarde also shows in the messages that reuse them.
 */
#include "run/run_messages.h"

#include "run/advance_record.h"

#include <cmath>

namespace grivo::run {

std::string liaison_perdue(int port) {
    return "Liaison perdue avec la machine (port COM" + std::to_string(port) + ")";
}

std::string reprise_sans_liaison(int port) {
    return "Liaison fermée avec la machine (port COM" + std::to_string(port) +
           ") : reconnecter avant de Continuer";
}

std::string reprise_sans_reponse(int port) {
    return "Non réponse machine (port COM" + std::to_string(port) +
           ") : vérifier la machine avant de Continuer";
}

std::string commande_non_envoyee(int port, std::string_view cause) {
    // A known cause replaces the whole sentence about the port, number included.
    if (!cause.empty()) return std::string(cause) + " : commande non envoyée";
    return "Machine non connectée (port COM" + std::to_string(port) + ") : commande non envoyée";
}

std::string perforation_sans_liaison(int port, std::string_view cause) {
    if (!cause.empty()) return "Perforation impossible : " + std::string(cause);
    return "Perforation impossible : machine non connectée (port COM" + std::to_string(port) + ")";
}

std::string verifier_carton(long long pas) {
    return "Vérifier la position du carton (pas " + std::to_string(pas) + ") avant de Continuer";
}

std::string liaison_retablie_carton(long long pas) {
    return "Liaison rétablie avec la machine - " + verifier_carton(pas);
}

std::string reprise_restituee(double pas, double duree_pas_ms) {
    const double t = pas * duree_pas_ms;
    // A time that is not finite or not positive shows as 0 mn 00 s, which also keeps such values
    // out of the conversion to an integer. Example: step 1000 at 127.5 ms gives 127500 ms, so 127
    // s, shown as "2 mn 07 s".
    const long long s = std::isfinite(t) && t > 0 ? static_cast<long long>(t / 1000) : 0;
    const std::string sec = std::to_string(s % 60);
    return "Contexte restitué : reprise au pas " + std::to_string(static_cast<long long>(pas)) +
           " (" + std::to_string(s / 60) + " mn " + (sec.size() < 2 ? "0" : "") + sec +
           " s) - Cliquer Perforer pour continuer le carton";
}

std::string contexte_non_sauvegarde(std::string_view defaut, std::string_view raison) {
    std::string s(defaut);
    if (!s.empty()) s += " - ";
    return s + "Contexte non sauvegardé : " + std::string(raison);
}

std::string texte_sauvegarde(const Sauvegarde& s, std::string_view sauve, std::string_view defaut) {
    // The .sav is tested first: without it the side file does not matter, and the line starts from
    // `defaut` instead of `sauve`.
    if (!s.sav) return contexte_non_sauvegarde(defaut, s.raison);
    if (s.annexe) return std::string(sauve);
    std::string t(sauve);
    if (!t.empty()) t += " - ";
    return t + annexe_non_ecrite(s.raison);
}

std::string apercu(std::string_view text) {
    constexpr std::size_t kLongest = 40;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < kLongest; ++i) {
        // Made unsigned before comparing: where char is signed, bytes from 0x80 up, as in accented
        // UTF-8 letters, would be negative and turn into "?".
        const auto c = static_cast<unsigned char>(text[i]);
        out += c < 0x20 || c == 0x7f ? '?' : text[i];
    }
    // A text of exactly 40 bytes is shown whole, without the dots.
    if (text.size() > kLongest) out += "...";
    return out;
}

} // namespace grivo::run
