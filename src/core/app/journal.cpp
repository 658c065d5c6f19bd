#include "app/journal.h"

namespace grivo {

const char* journal_kind_name(JournalKind kind) {
    switch (kind) {
    case JournalKind::Service:
        return "Service";
    case JournalKind::Defaut:
        return "Défaut";
    case JournalKind::Note:
        return "Note";
    }
    return "";
}

std::string journal_line(const JournalEntry& e) {
    std::string kind = journal_kind_name(e.kind);
    // Padded to the width of the longest name, counted in characters ("é" is two bytes).
    const std::size_t shown = e.kind == JournalKind::Defaut ? kind.size() - 1 : kind.size();
    kind.append(shown < 8 ? 8 - shown : 0, ' ');
    std::string text;
    for (std::size_t i = 0; i < e.text.size(); ++i) {
        const char c = e.text[i];
        if (c == '\r' || c == '\n') {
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
