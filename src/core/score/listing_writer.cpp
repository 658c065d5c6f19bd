/*
 * Cuts numbers to their field width and gathers the listing's bytes in one buffer before they
 * reach the stream. Text is copied into room taken from the buffer, then committed. A refused
 * write is remembered, and flush then hands over nothing more.
 */
#include "score/listing_writer.h"

#include <algorithm>
#include <array>

namespace grivo::score {

namespace {

// 10^0 to 10^19, every power of ten an unsigned 64-bit number holds.
constexpr auto kPow10 = [] {
    std::array<unsigned long long, 20> powers{1};
    for (std::size_t i = 1; i < powers.size(); ++i)
        powers[i] = powers[i - 1] * 10;
    return powers;
}();

char blank_line_end(char c) {
    return c == '\r' || c == '\n' ? ' ' : c;
}

} // namespace

std::uint32_t field_digits(long long v, int w) {
    // Negative values show as 0. With w = 5, 123456 becomes 223456 and shows 23456, while 950000
    // becomes 1050000, one digit longer, and shows 05000.
    unsigned long long u = static_cast<unsigned long long>(std::max(v, 0LL));
    if (u < kPow10[w]) return static_cast<std::uint32_t>(u);
    u += kPow10[w];
    int digits = w + 1;
    while (digits < static_cast<int>(kPow10.size()) && u >= kPow10[digits])
        ++digits;
    return static_cast<std::uint32_t>(u / kPow10[digits - 1 - w] % kPow10[w]);
}

void ListingWriter::text(std::string_view s) {
    if (s.size() > kCapacity / 2) {
        // What is buffered must go out first, or the records would change order.
        flush();
        out_.write(s.data(), static_cast<std::streamsize>(s.size()));
        handed_ += static_cast<long long>(s.size());
        if (!out_) failed_ = true;
        return;
    }
    commit(put_text(room(s.size()), s));
}

void ListingWriter::one_line_text(std::string_view s) {
    while (!s.empty()) {
        const std::size_t n = std::min(s.size(), kCapacity / 2);
        char* p = room(n);
        commit(std::transform(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), p,
                              blank_line_end));
        s.remove_prefix(n);
    }
}

void ListingWriter::flush() {
    if (len_ != 0 && !failed_) {
        out_.write(buf_.get(), static_cast<std::streamsize>(len_));
        if (!out_) failed_ = true;
    }
    // Counted even after a failure, so written() never goes back.
    handed_ += static_cast<long long>(len_);
    len_ = 0;
}

} // namespace grivo::score
