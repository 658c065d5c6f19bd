/*
 * Reads, converts and lays out one MIDI file in memory, keeping only its hole count and length.
 * Each stage needs the one before it, and a failure at a checked stage returns nothing rather than
 * partial totals.
 */
#include "score/book_totals.h"

#include "score/midi_reader.h"
#include "score/tracks_and_channels.h"

#include <sstream>

namespace grivo::score {

std::optional<BookTotals> totaux_du_livre(const std::string& fichier_midi,
                                          const ConversionSettings& reglages,
                                          const BookSettings& book, char decimal_separator,
                                          const ConversionChoices& choix) {
    std::stringstream listing;
    const ReadStatus read = lecture_midi_into(fichier_midi, listing);
    if (!read.ok()) return std::nullopt;
    ConversionInput in{reglages,          fichier_midi, decimal_separator,
                       read.code_lecture, read.pistes,  choix};
    if (choix.chosen) {
        // Reads a copy of the text, so that listing is still at its start when conversion reads
        // it.
        std::istringstream text(listing.str());
        in.choix.chosen =
            parties_applicables(choix.chosen, contenu_du_listing(text, read.pistes).parts);
    }
    const ConversionResult r = conversion(in, listing);
    if (r.status != PlanStatus::Ok) return std::nullopt;
    BookSettings s = book;
    // The step duration must be the one this conversion worked out, whatever book held.
    s.duree_pas_ms = r.duree_pas_ms;
    const BookGeometry g = book_geometry(r.punch_list, s);
    if (!g.ok()) return std::nullopt;
    return BookTotals{static_cast<long>(g.punches.size()), g.extent_mm};
}

} // namespace grivo::score
