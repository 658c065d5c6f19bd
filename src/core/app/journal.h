#pragma once
// The message journal: every service and fault message of a session with the time it was
// shown, and the program's own notes, as text lines for the journal window and its file.

#include <string>
#include <string_view>
#include <vector>

namespace grivo {

// Service: the service line. Defaut: a fault on the fault line. Message: a text on the fault
// line that is no fault (the normal end of a run, the line emptied). Note: the program's own.
enum class JournalKind { Service, Defaut, Message, Note };

struct JournalEntry {
    std::string heure; // "2024-05-01 14:03:22.120"
    JournalKind kind = JournalKind::Service;
    std::string text;
};

// "Service", "Défaut", "Message", "Note".
const char* journal_kind_name(JournalKind kind);

// What a text written on the fault line is: a fault, or a Message when it tells no fault (the
// normal end of a run, "Perforation terminée", and the line emptied).
JournalKind genre_ligne_defaut(std::string_view text);

// A note of the program about a failed D-Bus call, in French, from the error's name
// ("org.freedesktop.DBus.Error.NoServer" ...): what failed, without the library's English text.
std::string erreur_dbus_texte(std::string_view error_name);

// A note about noise on the serial line since the last one: the characters nobody awaited that
// are no reply letter, and the bytes dropped because 64 KiB were already waiting.
std::string ligne_parasitee(unsigned long long ignores, unsigned long long perdus);

// "2024-05-01 14:03:22.120  Défaut   text": the text on one line (its line breaks become " / ").
std::string journal_line(const JournalEntry& e);

// Every line, each ended by LF.
std::string journal_text(const std::vector<JournalEntry>& entries);

// The journal file kept beside the context file of a fault stop.
inline constexpr const char* kJournalAuto = "Perfo_en_cours.journal.txt";

} // namespace grivo
