#pragma once
// The book as a MIDI file (grivo-cli livre, "Enregistrer le carton sous..."): the notes of a
// book as planned, written so that the file, read and converted with the same settings and no
// choice, gives the same plan byte for byte. A book that comes from no MIDI file (edited, read
// from a scan) thus opens like any tune, and contexts, sequences and exports need nothing new.
//
// The file: format 1, one tick a millisecond (division 500 at the start tempo, written in the
// tempo track with the text event of description_du_livre); one track per track of the scale
// that has notes, named after its note, its number and its index ("Do 60 (piste 6)"), then the
// notes no track plays ("Hors gamme"), which the plan keeps too. Each note is placed where the
// conversion finds its holes again: its start in the middle of its first punch step (on the
// side the bridge period needs when that step is a multiple of it), its length in the middle of
// its whole punch steps, each placement checked against the holes of the note. Notes of one
// pitch that overlap go on different channels (never 10, the drums'), so that the reader keeps
// them apart; every track ends where the book ends, so that a player plays its whole time.

#include "config/note_names.h"
#include "score/book_notes.h"
#include "score/conversion.h"

#include <string>
#include <string_view>
#include <vector>

namespace grivo::score {

// The bytes of the file, or why there is none (French).
struct LivreMidi {
    std::string octets;
    std::string refus;
    bool ok() const { return refus.empty(); }
};

// The text of the file's text event, for whoever reads it: the instrument, the book's speed and
// the choices its notes were made with (as the context's side file writes them). Nothing reads
// it back: the notes are the book.
std::string description_du_livre(std::string_view instrument, const ConversionSettings& s,
                                 const ConversionChoices& choix);

// The file of `notes` (the book as planned: notes_du_plan, or notes edited) for the settings
// that plan them; `noms` names the tracks. Refused when the settings give no plan, when a note
// is of a pitch two tracks of the scale share (the file could not tell them apart), or when a
// note cannot be placed to its holes (a book longer than the reader's ticks, a note longer than
// its duration field, punch steps shorter than a millisecond of music).
LivreMidi fichier_midi_du_livre(const std::vector<BookNote>& notes, const ConversionSettings& s,
                                char decimal_separator, const config::NoteNames& noms,
                                const std::string& description);

} // namespace grivo::score
