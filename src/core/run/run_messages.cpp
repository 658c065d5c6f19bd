#include "run/run_messages.h"

namespace grivo::run {

std::string liaison_perdue(int port) {
    return "Liaison perdue avec la machine (port COM" + std::to_string(port) + ")";
}

std::string reprise_sans_liaison(int port) {
    return "Liaison fermée avec la machine (port COM" + std::to_string(port) +
           ") : reconnecter avant de Continuer";
}

std::string contexte_non_sauvegarde(std::string_view defaut, std::string_view raison) {
    std::string s(defaut);
    if (!s.empty()) s += " - ";
    return s + "Contexte non sauvegardé : " + std::string(raison);
}

std::string apercu(std::string_view text) {
    constexpr std::size_t kLongest = 40;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < kLongest; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        out += c < 0x20 || c == 0x7f ? '?' : text[i];
    }
    if (text.size() > kLongest) out += "...";
    return out;
}

} // namespace grivo::run
