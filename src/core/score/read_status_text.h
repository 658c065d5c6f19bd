#pragma once
// The texts of the reader's statuses.

#include "score/midi_reader.h"

#include <string>

namespace grivo::score {

// message_lecture of a reading fault: `location` is the offset of the last event whose delta
// time was read whole, `division` that of the header. Empty for the statuses whose text names a
// file (CannotOpen, CannotWriteListing) and for Ok.
std::string reading_fault_text(ReadCode code, long long location, unsigned division);

// What a failed read means, in French, said by the command line before the reader's own text:
// a file that is no MIDI file is told apart from a missing one. "" for Ok and where the
// reader's text is French already (a file it could not open for the reason it gives, a listing
// it could not write). `missing`: no file at `path`.
std::string lecture_en_francais(ReadCode code, bool missing, const std::string& path);

} // namespace grivo::score
