#pragma once
// The texts of the reader's statuses.

#include "score/midi_reader.h"

#include <string>

namespace grivo::score {

// message_lecture of a reading fault: `location` is the offset of the last event whose delta
// time was read whole, `division` that of the header. Empty for the statuses whose text names a
// file (CannotOpen, CannotWriteListing) and for Ok.
std::string reading_fault_text(ReadCode code, long long location, unsigned division);

} // namespace grivo::score
