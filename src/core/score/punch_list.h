#pragma once
// The punch list: the plan of one book, fixed-column text entries at positions counted in punch
// steps, kept in byte order of their text (position first, then at one position the stops, then
// the notes by number, a note's "NOTE" before its "NTOF"). Equal texts are all kept.

#include <cstddef>
#include <cstdint>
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

// Entries while a list is built or sorted: each text is made once, as the string the list
// will hold, and sorted through a small row holding its sort key (its first 16 bytes) and its
// keyword, so that sorting and walking the list seldom reach the strings themselves.
class EntryTable {
public:
    EntryTable() = default;
    // Entries of these texts, in this order.
    explicit EntryTable(std::vector<std::string> texts);

    // Room for n entries in all, taken at once.
    void reserve(std::size_t n);

    void add_note_start(double position, std::string_view note, double end);
    void add_note_end(double position, std::string_view note);
    void add_stop(double position);
    void add(std::string text);

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const std::string& text(std::size_t k) const { return texts_[rows_[k].index]; }
    double position(std::size_t k) const; // entry_position of entry k
    bool opens_note(std::size_t k) const { return rows_[k].keyword == Keyword::note; }
    bool closes_note(std::size_t k) const { return rows_[k].keyword == Keyword::note_end; }

    // Byte order of the texts, equal texts all kept: the entries added since the last sort are
    // sorted and merged with those before them.
    void sort();
    // Copies of the texts of the entries from `first` on, in their present order.
    std::vector<std::string> texts(std::size_t first = 0) const;
    // The texts in their present order, moved out; the table is left empty.
    std::vector<std::string> take_texts();

private:
    enum class Keyword : unsigned char { other, note, note_end };
    struct Row {
        std::uint64_t key[2]; // the first 16 bytes of the text, big-endian: their byte order
        std::uint32_t index;  // of the text in texts_
        Keyword keyword;
    };

    static Row row_for(std::string_view text, std::size_t index);
    // Byte order of the texts: the keys first, the whole texts when their first 16 bytes tie.
    bool before(const Row& a, const Row& b) const {
        if (a.key[0] != b.key[0]) return a.key[0] < b.key[0];
        if (a.key[1] != b.key[1]) return a.key[1] < b.key[1];
        return texts_[a.index] < texts_[b.index];
    }

    std::vector<std::string> texts_; // in the order added
    std::vector<Row> rows_;          // in the order of the entries
    std::size_t sorted_ = 0;         // rows known to be in order
};

class PunchList {
public:
    PunchList() = default;
    // Takes entries in any order and sorts them once.
    explicit PunchList(std::vector<std::string> entries);
    // Takes the entries of a table, sorting those not yet sorted.
    explicit PunchList(EntryTable table);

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
