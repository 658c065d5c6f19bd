/*
 * Cuts a punch-list entry into fixed columns, turning step and note into numbers and the keyword
 * into a kind; the list overload hands its entry to the text one.
 */
#include "score/entry_fields.h"

#include "app/numbers.h"

namespace grivo::score {

namespace {
// Characters from..from+count-1 counted from 1, cut at the end of the text.
std::string_view columns(std::string_view text, std::size_t from, std::size_t count) {
    // substr throws when it starts beyond the text, so a truncated entry gives empty fields
    // instead; `from` must be at least 1.
    if (text.size() < from) return {};
    return text.substr(from - 1, count);
}

EntryKind kind_of(std::string_view keyword) {
    if (keyword == "PASY") return EntryKind::Pasy;
    if (keyword == "NOTE") return EntryKind::Note;
    if (keyword == "NTOF") return EntryKind::Ntof;
    return EntryKind::Other;
}
} // namespace

EntryFields read_entry(std::string_view entry) {
    EntryFields f;
    f.step = val(columns(entry, 1, 7));
    f.note = val(columns(entry, 9, 5));
    f.kind = kind_of(columns(entry, 15, 4));
    // Copied, so the result does not depend on the entry's text staying alive.
    f.end = std::string(columns(entry, 19, 8));
    return f;
}

EntryFields read_entry(const std::vector<std::string>& list, std::size_t k) {
    if (k >= list.size()) return read_entry(std::string_view{});
    return read_entry(list[k]);
}

} // namespace grivo::score
