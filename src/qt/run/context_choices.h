#pragma once
// The conversion's choices of a context's book (its transposition and the parts taken), kept in
// the context's side file NAME.sav.grivo beside NAME.sav (INI through QSettings), so that a
// resumed run punches the same book:
//
//   [conversion]
//   transposition=-2
//   pistes=1:1,2:2        (the parts taken, TRACK:CHANNEL; empty: every part)
//
// Written each time the .sav is written, the other keys of the file kept as they are (the side
// file holds other values of the context too). The .sav keeps its layout byte for byte.

#include "score/conversion_choices.h"

#include <optional>
#include <string>

namespace grivo {

// The choices the side file of `savPath` holds; nothing when there is no side file, or it holds
// no choices (a context written without them), or they cannot be read.
std::optional<score::ConversionChoices> read_context_choices(const std::string& savPath);

// Writes them into the side file of `savPath` (through a temporary file renamed over it); the
// file is written only when they changed. False when it could not be written.
bool write_context_choices(const std::string& savPath, const score::ConversionChoices& choix);

} // namespace grivo
