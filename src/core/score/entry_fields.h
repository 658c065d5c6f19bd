#pragma once
// The fields the run reads from a punch-list entry, by character position.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace grivo::score {

enum class EntryKind { Pasy, Note, Ntof, Other };

struct EntryFields {
    double step = 0;                   // characters 1-7, read as a number
    double note = 0;                   // characters 9-13, read as a number ("#####" reads 0)
    EntryKind kind = EntryKind::Other; // characters 15-18
    std::string end; // characters 19-26 as they are (" 0000107" in a "NOTE" entry)
};

// The fields of one entry text; an empty text (the entry past the end) gives step 0, Other.
EntryFields read_entry(std::string_view entry);

// Entry k of the list (the texts of a punch list) counted from 0; past the last entry, the
// empty entry.
EntryFields read_entry(const std::vector<std::string>& list, std::size_t k);

} // namespace grivo::score
