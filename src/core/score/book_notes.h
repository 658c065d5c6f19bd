#pragma once
// The book as notes: every note of the listing the conversion takes, with the part it came
// from, where it lies in the piece and where its openings lie along the cardboard. The choices
// of the conversion and the arrangement change notes, never holes; the planner
// (plan_des_notes) turns notes into the punch list, so that one code plans every book.

#include "score/note_holes.h"
#include "score/tracks_and_channels.h"

#include <array>
#include <optional>
#include <vector>

namespace grivo::score {

struct BookNote {
    TrackChannel part;
    int note = 0; // its MIDI number as the choices leave it (outside 0..127 when moved out)
    // The note field the punch list writes: the listing's own until a choice moves the note.
    std::array<char, 5> texte{' ', ' ', ' ', ' ', ' '};
    bool jouable = true; // false when moved out of 0..127: no entry
    int velocity = 0;
    double start_ms = 0, duration_ms = 0; // in the piece
    NoteSpan span;                        // its openings, in punch steps
    bool placee = false; // a drum note put on its track: the pitch choices leave it there
    // Merged with the note of its pitch before it, which could not be shortened enough.
    bool inseparable = false;
    bool operator==(const BookNote&) const = default;
};

// The notes of the listing of the parts chosen (nullopt: every part), in its order, their
// openings placed by `g` (none without a punch step: the notes of the file's own sound).
std::vector<BookNote>
notes_du_livre(const std::vector<ListedNote>& notes, const NoteGeometry& g,
               const std::optional<std::vector<TrackChannel>>& chosen = std::nullopt);

// The notes as the checks read them, in their order.
std::vector<NoteEvent> evenements_des_notes(const std::vector<BookNote>& notes);

// The note moved to `number`: its field rewritten, no entry outside 0..127.
void changer_note(BookNote& n, int number);

// First and last punch steps of its openings as the punch list writes them.
inline long premier_pas(const BookNote& n) {
    return pas_ecrit(n.span.first);
}
inline long dernier_pas(const BookNote& n) {
    return pas_ecrit(n.span.last);
}

} // namespace grivo::score
