/*
 * Turns a reading into notes on punch steps, then into a book file, and words its doubtful holes
 * for the operator. The conversion settings are derived once from the fields and serve both the
 * notes and the file, so the two agree. The doubtful lines need only the hole and the image names.
 */
#include "vision/book_of_reading.h"

#include "app/numbers.h"
#include "config/note_names.h"
#include "score/note_holes.h"
#include "score/notes_on_steps.h"

#include <algorithm>

namespace grivo::vision {

std::vector<score::BookNote> notes_of(const Reading& r, const score::ConversionSettings& s,
                                      char separator) {
    const score::NoteGeometry g = score::note_geometry(s, separator);
    std::vector<score::BookNote> out;
    out.reserve(r.notes.size());
    for (const NoteRead& n : r.notes) {
        // Skipping makes the result shorter than r.notes, so indexes in the two need not match.
        if (n.note < 0) continue;
        std::vector<score::StepOpening> openings;
        // Only openings wholly inside the note's span count: for steps 10 to 20, one at 18 to 22
        // is left out.
        for (const OpeningRead& o : r.openings)
            if (o.track == n.track && o.first >= n.first && o.last <= n.last)
                openings.emplace_back(o.first, o.last);
        std::sort(openings.begin(), openings.end());
        // Without an opening inside it, the note's whole span stands as one, so note_on_steps
        // never gets an empty list.
        if (openings.empty()) openings.emplace_back(n.first, n.last);
        out.push_back(score::note_on_steps(n.note, openings, g));
    }
    return out;
}

score::LivreMidi book_file_of(const Reading& r, const score::FieldText& field, char separator,
                              const std::string& instrument) {
    const score::ConversionSettings s = score::conversion_settings_from(field);
    config::NoteNames names{};
    config::build_note_names(names, field("Check3") == "1");
    return score::fichier_midi_du_livre(notes_of(r, s, separator), s, separator, names,
                                        score::description_du_livre(instrument, s, {}));
}

std::string doubtful_line(const DoubtfulHole& d, const std::vector<std::string>& names,
                          char separator) {
    std::string line = std::string(doute_text(d.kind)) + " : piste " + std::to_string(d.track) +
                       ", pas " + std::to_string(d.first);
    if (d.last != d.first) line += " à " + std::to_string(d.last);
    line += ", à " + fixed_decimals(d.x_mm, 1, separator) + " mm du bord et " +
            fixed_decimals(d.y_mm, 1, separator) + " mm du début";
    // d.image counts from 0 and is shown from 1; a negative or too large index drops the suffix.
    if (names.size() > 1 && d.image >= 0 && static_cast<std::size_t>(d.image) < names.size())
        line += " (image " + std::to_string(d.image + 1) + ", " +
                names[static_cast<std::size_t>(d.image)] + ")";
    return line;
}

} // namespace grivo::vision
