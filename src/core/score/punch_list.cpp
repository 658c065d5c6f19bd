#include "score/punch_list.h"

#include "app/numbers.h"
#include "score/decimal_digits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

namespace grivo::score {

namespace {
constexpr int kPositionDigits = 7;
constexpr std::size_t kKeywordAt = 14;

// Longest text of a position: digit_pattern of the largest double, its sign included.
constexpr std::size_t kLongestPosition = 320;

// The position with the pattern "0000000", written at p: the nearest whole number, halves away
// from zero, in at least seven digits, as digit_pattern writes it. Positions are written tens of
// thousands of times per conversion, so the common cases are written here: below 9999999.5 the
// seven digits directly (for x >= 0, x minus its whole part is exact, so the half test is exact
// too), then whole numbers of up to 15 digits; digit_pattern handles every other value.
char* put_position(char* p, double position) {
    if (position >= 0 && position < 9999999.5) {
        auto v = static_cast<std::uint32_t>(position);
        if (position - v >= 0.5) ++v;
        write_digits<kPositionDigits>(p, v);
        return p + kPositionDigits;
    }
    const double r = round_half_away(position);
    if (!(r >= 0 && r < 1e15)) {
        const std::string text = digit_pattern(position, kPositionDigits);
        return std::copy(text.begin(), text.end(), p);
    }
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(r)).ptr;
    const auto n = static_cast<int>(end - digits);
    if (n < kPositionDigits) p = std::fill_n(p, kPositionDigits - n, '0');
    return std::copy(digits, end, p);
}

char* put_text(char* p, std::string_view text) {
    return std::copy(text.begin(), text.end(), p);
}

// Each entry written at p, giving its end; `most` is the room it may take.
constexpr std::size_t most_note_start(std::string_view note) {
    return 2 * kLongestPosition + 7 + note.size();
}
char* put_note_start(char* p, double position, std::string_view note, double end) {
    p = put_position(p, position);
    *p++ = ' ';
    p = put_text(p, note);
    p = put_text(p, " NOTE ");
    return put_position(p, end);
}

constexpr std::size_t most_note_end(std::string_view note) {
    return kLongestPosition + 7 + note.size();
}
char* put_note_end(char* p, double position, std::string_view note) {
    p = put_position(p, position);
    *p++ = ' ';
    p = put_text(p, note);
    return put_text(p, " NTOF ");
}

constexpr std::size_t kMostStop = kLongestPosition + 11;
char* put_stop(char* p, double position) {
    return put_text(put_position(p, position), " ##### PASY");
}

// The text that `put` writes in at most `most` bytes, as a string of its own length.
template <class Put> std::string written(std::size_t most, Put put) {
    constexpr std::size_t kOnStack = 1024; // room for two positions of any length
    if (most <= kOnStack) {
        char text[kOnStack];
        return std::string(text, put(text));
    }
    std::string text(most, '\0'); // a note text of hundreds of bytes: never in a conversion
    text.resize(static_cast<std::size_t>(put(text.data()) - text.data()));
    text.shrink_to_fit();
    return text;
}

// The number in the first seven characters when they are all digits.
bool seven_digits(const char* text, long long& number) {
    return digits_only(std::string_view(text, kPositionDigits), number, kPositionDigits);
}

// Eight bytes as one big-endian number, so that numbers compare as the bytes do.
std::uint64_t big_endian(const char* bytes) {
    std::uint64_t v = 0;
    std::memcpy(&v, bytes, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

// The first 16 bytes of a text (zeros past its end) as two big-endian numbers.
std::array<std::uint64_t, 2> sort_key(std::string_view text) {
    if (text.size() >= 16) return {big_endian(text.data()), big_endian(text.data() + 8)};
    char head[16] = {};
    if (!text.empty()) std::memcpy(head, text.data(), text.size());
    return {big_endian(head), big_endian(head + 8)};
}

// Below this mean length of the ascending runs, rows are taken to be in no particular order.
constexpr std::ptrdiff_t kShortestMeanRun = 8;

// Sorts a range that mostly comes as ascending runs (the notes of one track come in time order)
// by merging neighbouring runs two by two; a range in no particular order goes to std::sort.
template <class It, class Less> void sort_by_runs(It first, It last, Less less) {
    std::vector<It> starts{first};
    for (It i = first; i != last && i + 1 != last; ++i)
        if (less(*(i + 1), *i)) starts.push_back(i + 1);
    if (static_cast<std::ptrdiff_t>(starts.size()) * kShortestMeanRun > last - first) {
        std::sort(first, last, less);
        return;
    }
    starts.push_back(last);
    while (starts.size() > 2) {
        std::vector<It> merged;
        std::size_t k = 0;
        for (; k + 2 < starts.size(); k += 2) {
            std::inplace_merge(starts[k], starts[k + 1], starts[k + 2], less);
            merged.push_back(starts[k]);
        }
        if (k + 1 < starts.size()) merged.push_back(starts[k]); // a run left for the next round
        merged.push_back(last);
        starts = std::move(merged);
    }
}

} // namespace

std::string note_start_entry(double position, std::string_view note, double end) {
    return written(most_note_start(note),
                   [&](char* p) { return put_note_start(p, position, note, end); });
}

std::string note_end_entry(double position, std::string_view note) {
    return written(most_note_end(note), [&](char* p) { return put_note_end(p, position, note); });
}

std::string stop_entry(double position) {
    return written(kMostStop, [&](char* p) { return put_stop(p, position); });
}

double entry_position(std::string_view entry) {
    // Seven digits, the usual case, are read here; anything else leniently.
    long long whole = 0;
    if (entry.size() >= kPositionDigits && seven_digits(entry.data(), whole))
        return static_cast<double>(whole);
    return val(entry.substr(0, kPositionDigits));
}

std::string_view entry_keyword(std::string_view entry) {
    return entry.size() > kKeywordAt ? entry.substr(kKeywordAt, 4) : std::string_view{};
}

EntryTable::EntryTable(std::vector<std::string> texts) : texts_(std::move(texts)) {
    rows_.reserve(texts_.size());
    for (std::size_t i = 0; i < texts_.size(); ++i)
        rows_.push_back(row_for(texts_[i], i));
}

void EntryTable::reserve(std::size_t n) {
    texts_.reserve(n);
    rows_.reserve(n);
}

void EntryTable::add_note_start(double position, std::string_view note, double end) {
    add(written(most_note_start(note),
                [&](char* p) { return put_note_start(p, position, note, end); }));
}

void EntryTable::add_note_end(double position, std::string_view note) {
    add(written(most_note_end(note), [&](char* p) { return put_note_end(p, position, note); }));
}

void EntryTable::add_stop(double position) {
    add(written(kMostStop, [&](char* p) { return put_stop(p, position); }));
}

void EntryTable::add(std::string text) {
    rows_.push_back(row_for(text, texts_.size()));
    texts_.push_back(std::move(text));
}

EntryTable::Row EntryTable::row_for(std::string_view text, std::size_t index) {
    const auto key = sort_key(text);
    const std::string_view keyword = entry_keyword(text);
    Row row{{key[0], key[1]}, static_cast<std::uint32_t>(index), Keyword::other};
    if (keyword == "NOTE") row.keyword = Keyword::note;
    if (keyword == "NTOF") row.keyword = Keyword::note_end;
    return row;
}

double EntryTable::position(std::size_t k) const {
    // The first seven bytes of the text are those of its key: the text itself is only read
    // when they are not all digits (zeros past the end of a short text are none).
    char head[8];
    std::uint64_t word = rows_[k].key[0];
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    std::memcpy(head, &word, sizeof head);
    long long whole = 0;
    return seven_digits(head, whole) ? static_cast<double>(whole) : entry_position(text(k));
}

void EntryTable::sort() {
    const auto first_new = rows_.begin() + static_cast<std::ptrdiff_t>(sorted_);
    const auto less = [this](const Row& a, const Row& b) { return before(a, b); };
    sort_by_runs(first_new, rows_.end(), less);
    std::inplace_merge(rows_.begin(), first_new, rows_.end(), less);
    sorted_ = rows_.size();
}

std::vector<std::string> EntryTable::texts(std::size_t first) const {
    std::vector<std::string> out;
    out.reserve(rows_.size() - std::min(first, rows_.size()));
    for (std::size_t k = first; k < rows_.size(); ++k)
        out.push_back(text(k));
    return out;
}

std::vector<std::string> EntryTable::take_texts() {
    std::vector<std::string> out;
    out.reserve(rows_.size());
    for (const Row& row : rows_)
        out.push_back(std::move(texts_[row.index]));
    *this = EntryTable();
    return out;
}

PunchList::PunchList(std::vector<std::string> entries)
    : PunchList(EntryTable(std::move(entries))) {}

PunchList::PunchList(EntryTable table) {
    table.sort();
    entries_ = table.take_texts();
}

std::string PunchList::entry(std::size_t k) const {
    return k < entries_.size() ? entries_[k] : std::string{};
}

void PunchList::merge(const std::vector<std::string>& added) {
    EntryTable table(std::move(entries_));
    table.sort(); // already in order: one pass to see it
    for (const std::string& e : added)
        table.add(e);
    *this = PunchList(std::move(table));
}

} // namespace grivo::score
