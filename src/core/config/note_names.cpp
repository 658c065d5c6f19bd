/*
 * Fills a table of note names by repeating twelve names over ten octaves, and looks a name up from
 * the text of a field. The table must be built before a lookup can return a name, and built again
 * when the naming changes.
 */
#include "config/note_names.h"

#include "app/numbers.h"

namespace grivo::config {

namespace {

constexpr const char* kSolfege[12] = {"Do",  "Do#", "Ré",   "Ré#", "Mi",  "Fa",
                                      "Fa#", "Sol", "Sol#", "La",  "La#", "Si"};
constexpr const char* kLetters[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                      "F#", "G",  "G#", "A",  "A#", "B"};
constexpr int kOctaves = 10; // notes 0..119

// True when the text begins with a number (after blanks, an optional sign, a digit or ".digit").
bool starts_with_number(const std::string& t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
        ++i;
    return scan_number(std::string_view(t).substr(i)).found();
}

} // namespace

void build_note_names(NoteNames& table, bool solfege) {
    const auto& names = solfege ? kSolfege : kLetters;
    for (int c = 0; c < 12; ++c)
        for (int octave = 0; octave < kOctaves; ++octave)
            table[c + 12 * octave] = names[c];
}

const char* check3_caption(bool checked) {
    return checked ? "Do Ré Mi " : "  A B C ";
}

std::string note_name_for(const NoteNames& table, const std::string& noteText) {
    // Without this test a text that is not a number would count as 0 and get the name of note 0.
    if (!starts_with_number(noteText)) return "";
    // Halves go to the even neighbour: "56.5" gives note 56, "57.5" gives note 58.
    const double n = round_half_even(val(noteText));
    // Checked before the conversion to an index. Notes 120 to 127 pass and return whatever the
    // table holds there, empty unless something else filled it.
    if (n < 0 || n >= static_cast<double>(table.size())) return "";
    return table[static_cast<std::size_t>(n)];
}

} // namespace grivo::config
