/*
 * Turns journal entries into aligned text lines and supplies the French wording and the kind that
 * some entries carry. journal_text joins the lines that journal_line builds, and journal_line
 * takes its label from journal_kind_name. The remaining functions only compute a kind or a text
 * for a caller to store in an entry. Nothing here keeps state or touches a file.
 */
#include "app/journal.h"

#include <string_view>

namespace grivo {

const char* journal_kind_name(JournalKind kind) {
    switch (kind) {
    case JournalKind::Service:
        return "Service";
    case JournalKind::Defaut:
        return "Défaut";
    case JournalKind::Message:
        return "Message";
    case JournalKind::Note:
        return "Note";
    }
    // Reached only by a value that is none of the enumerators; the label is then empty and
    // journal_line pads it with blanks.
    return "";
}

JournalKind genre_ligne_defaut(std::string_view text) {
    // The one text of the fault line that ends a run well (the run's kPerforationTerminee).
    if (text.empty() || text == "Perforation terminée") return JournalKind::Message;
    // The comparison is exact, byte for byte, so a trailing blank or a different accent encoding
    // makes the text a fault.
    return JournalKind::Defaut;
}

std::string erreur_dbus_texte(std::string_view name) {
    struct Known {
        std::string_view suffix;
        const char* text;
    };
    static constexpr Known kKnown[] = {
        {"NoServer", "pas de bus (aucun serveur D-Bus à l'adresse prévue)"},
        {"FileNotFound", "pas de bus (son adresse n'existe pas)"},
        {"Disconnected", "bus déconnecté"},
        {"NoReply", "pas de réponse"},
        {"Timeout", "pas de réponse dans le délai"},
        {"TimedOut", "pas de réponse dans le délai"},
        {"ServiceUnknown", "service absent du bus"},
        {"NameHasNoOwner", "service absent du bus"},
        {"AccessDenied", "accès refusé"},
        {"AuthFailed", "authentification refusée"},
        {"UnknownMethod", "méthode inconnue du service"},
        {"UnknownObject", "objet inconnu du service"},
        {"UnknownInterface", "interface inconnue du service"},
        {"InvalidArgs", "arguments refusés par le service"},
        {"NotSupported", "opération non prise en charge"},
        {"NoMemory", "mémoire insuffisante"},
    };
    // Only the part after the last dot is looked up: "org.freedesktop.DBus.Error.NoReply" is
    // matched as "NoReply". A name without a dot is matched whole.
    const std::size_t dot = name.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? name : name.substr(dot + 1);
    for (const Known& k : kKnown)
        if (last == k.suffix) return k.text;
    if (name.empty()) return "erreur D-Bus";
    // An unlisted name is shown in full, prefix included, so that the error can still be
    // identified.
    return "erreur D-Bus " + std::string(name);
}

std::string ligne_parasitee(unsigned long long ignores, unsigned long long perdus) {
    return "Ligne série parasitée : " + std::to_string(ignores) +
           " caractères inattendus ignorés, " + std::to_string(perdus) +
           " octets perdus (plus de 64 Kio en attente)";
}

std::string journal_line(const JournalEntry& e) {
    std::string kind = journal_kind_name(e.kind);
    // Padded to the width of the longest name, counted in characters ("é" is two bytes).
    const std::size_t shown = e.kind == JournalKind::Defaut ? kind.size() - 1 : kind.size();
    // "Défaut" is 7 bytes but 6 characters, so it gets 2 blanks, and "Service" gets 1; both fill 8
    // columns.
    kind.append(shown < 8 ? 8 - shown : 0, ' ');
    std::string text;
    for (std::size_t i = 0; i < e.text.size(); ++i) {
        const char c = e.text[i];
        if (c == '\r' || c == '\n') {
            // CR LF counts as one break, so "a\r\nb" gives "a / b"; the added step over LF
            // prevents a second separator.
            if (c == '\r' && i + 1 < e.text.size() && e.text[i + 1] == '\n') ++i;
            text += " / ";
        } else {
            text += c;
        }
    }
    return e.heure + "  " + kind + " " + text;
}

std::string journal_text(const std::vector<JournalEntry>& entries) {
    std::string out;
    for (const JournalEntry& e : entries)
        out += journal_line(e) + "\n";
    return out;
}

} // namespace grivo
