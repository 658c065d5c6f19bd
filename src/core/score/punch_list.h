#pragma once
// The punch list: the plan of one book, fixed-column text entries at positions counted in punch
// steps, kept in byte order of their text (position first, then at one position the stops, then
// the notes by number, a note's "NOTE" before its "NTOF"). Equal texts are all kept.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace grivo::score {

// Outcome shared by the conversion and the stop computation.
enum class PlanStatus {
    Ok,
    Refused, // settings that cannot give a plan; `message` says why
    TooMany, // more entries than a list can hold
};

// Most entries a list may hold (its count is a 16-bit signed number).
inline constexpr std::size_t kMaxEntries = 32767;

// Message box text when a list would exceed kMaxEntries.
inline constexpr const char* kTooManyMessage = "Nombre d'évènements trop important\r\nSuggestion "
                                               ":\r\nAugmenter le seuil d'insertion des ponts";

// "0000074 00060 NOTE 0000107": a hole or slot of note `note` from `position` to `end`.
std::string note_start_entry(double position, std::string_view note, double end);
// "0000107 00060 NTOF ": the end of that hole or slot.
std::string note_end_entry(double position, std::string_view note);
// "0000103 ##### PASY": an intermediate stop.
std::string stop_entry(double position);

// Position of an entry: the number in its first seven characters (0 for an empty text).
double entry_position(std::string_view entry);
// Keyword of an entry, characters 15 to 18 ("NOTE", "NTOF", "PASY"; shorter when cut).
std::string_view entry_keyword(std::string_view entry);

class PunchList {
public:
    PunchList() = default;
    // Takes entries in any order and sorts them once.
    explicit PunchList(std::vector<std::string> entries);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // Entry k counted from 0; an empty text past the end.
    std::string entry(std::size_t k) const;
    const std::vector<std::string>& entries() const { return entries_; }

    // Adds entries, each at its sorted place (one merge; fastest when they come in order).
    void merge(const std::vector<std::string>& added);
    void clear() { entries_.clear(); }

private:
    std::vector<std::string> entries_;
};

} // namespace grivo::score
