#include "score/punch_list.h"

#include "app/numbers.h"

#include <algorithm>
#include <charconv>

namespace grivo::score {

namespace {
constexpr int kPositionDigits = 7;

// The position with the pattern "0000000". Positions are written tens of thousands of times
// per conversion, so the common case (a whole number of at most 15 digits once rounded) is
// written directly; digit_pattern gives the same text for it, and handles every other value.
std::string position_text(double position) {
    const double r = round_half_away(position);
    if (!(r >= 0 && r < 1e15)) return digit_pattern(position, kPositionDigits);
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(r)).ptr;
    const auto n = static_cast<int>(end - digits);
    std::string text(n < kPositionDigits ? kPositionDigits - n : 0, '0');
    text.append(digits, end);
    return text;
}
} // namespace

std::string note_start_entry(double position, std::string_view note, double end) {
    std::string e = position_text(position);
    e += ' ';
    e += note;
    e += " NOTE ";
    e += position_text(end);
    return e;
}

std::string note_end_entry(double position, std::string_view note) {
    std::string e = position_text(position);
    e += ' ';
    e += note;
    e += " NTOF ";
    return e;
}

std::string stop_entry(double position) {
    return position_text(position) + " ##### PASY";
}

double entry_position(std::string_view entry) {
    const std::string_view field = entry.substr(0, kPositionDigits);
    long long whole = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), whole);
    const bool all_digits = field.size() == kPositionDigits && error == std::errc{} &&
                            end == field.data() + field.size() && field[0] != '-';
    return all_digits ? static_cast<double>(whole) : val(field);
}

std::string_view entry_keyword(std::string_view entry) {
    constexpr std::size_t kAt = 14;
    return entry.size() > kAt ? entry.substr(kAt, 4) : std::string_view{};
}

PunchList::PunchList(std::vector<std::string> entries) : entries_(std::move(entries)) {
    std::sort(entries_.begin(), entries_.end());
}

std::string PunchList::entry(std::size_t k) const {
    return k < entries_.size() ? entries_[k] : std::string{};
}

void PunchList::merge(const std::vector<std::string>& added) {
    entries_.insert(entries_.end(), added.begin(), added.end());
    const auto first_added = entries_.end() - static_cast<std::ptrdiff_t>(added.size());
    if (!std::is_sorted(first_added, entries_.end())) std::sort(first_added, entries_.end());
    std::inplace_merge(entries_.begin(), first_added, entries_.end());
}

} // namespace grivo::score
