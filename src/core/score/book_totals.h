#pragma once
// The size of a book still to come: its MIDI file read and converted with the settings of the
// book being punched and its own choices (transposition, parts), then its holes counted as the
// run would punch them.

#include "score/book_geometry.h"
#include "score/book_progress.h"
#include "score/conversion.h"

#include <optional>
#include <string>

namespace grivo::score {

// Nothing when the file cannot be read or converted. The parts of `choix` the file lacks are
// left out (parties_applicables). Safe on any thread: it reads only its arguments and the file.
std::optional<BookTotals> totaux_du_livre(const std::string& fichier_midi,
                                          const ConversionSettings& reglages,
                                          const BookSettings& book, char decimal_separator,
                                          const ConversionChoices& choix = {});

} // namespace grivo::score
