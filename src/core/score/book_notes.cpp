/*
 * Builds book notes from the listed notes of the chosen parts, flattens them into events and
 * renumbers a note that moves; order is kept, so event i comes from note i.
 */
#include "score/book_notes.h"

#include "score/decimal_digits.h"

#include <algorithm>

namespace grivo::score {

std::vector<BookNote> notes_du_livre(const std::vector<ListedNote>& notes, const NoteGeometry& g,
                                     const std::optional<std::vector<TrackChannel>>& chosen) {
    std::vector<BookNote> out;
    out.reserve(notes.size());
    for (const ListedNote& l : notes) {
        if (chosen && !partie_choisie(l.part, chosen)) continue;
        BookNote n;
        n.part = l.part;
        n.note = l.note;
        n.texte = l.texte;
        n.velocity = l.velocity;
        n.start_ms = l.start_ms;
        n.duration_ms = l.duration_ms;
        if (g.pas > 0) n.span = note_span(l.start_ms, l.duration_ms, g); // none for the sound
        out.push_back(n);
    }
    return out;
}

std::vector<NoteEvent> evenements_des_notes(const std::vector<BookNote>& notes) {
    std::vector<NoteEvent> out;
    out.reserve(notes.size());
    // Any number below 0 becomes -1 (-5 gives -1), while one above 127, such as 130, passes
    // unchanged.
    for (const BookNote& n : notes)
        out.push_back({std::max(n.note, -1), premier_pas(n), dernier_pas(n), n.start_ms, n.part,
                       n.placee, n.inseparable});
    return out;
}

void changer_note(BookNote& n, int number) {
    n.note = number;
    n.jouable = number >= 0 && number <= 127;
    // Out of range, texte keeps its former digits, so read jouable first; the test also keeps
    // negatives from the unsigned cast.
    if (n.jouable) write_digits<5>(n.texte.data(), static_cast<std::uint32_t>(number));
}

} // namespace grivo::score
