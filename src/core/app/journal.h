#pragma once
// The message journal: every service and fault message of a session with the time it was
// shown, and the program's own notes, as text lines for the journal window and its file.

#include <string>
#include <vector>

namespace grivo {

enum class JournalKind { Service, Defaut, Note };

struct JournalEntry {
    std::string heure; // "2024-05-01 14:03:22.120"
    JournalKind kind = JournalKind::Service;
    std::string text;
};

// "Service", "Défaut", "Note".
const char* journal_kind_name(JournalKind kind);

// "2024-05-01 14:03:22.120  Défaut   text": the text on one line (its line breaks become " / ").
std::string journal_line(const JournalEntry& e);

// Every line, each ended by LF.
std::string journal_text(const std::vector<JournalEntry>& entries);

// The journal file kept beside the context file of a fault stop.
inline constexpr const char* kJournalAuto = "Perfo_en_cours.journal.txt";

} // namespace grivo
