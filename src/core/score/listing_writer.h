#pragma once
// The records of the event listing, gathered in a local buffer and handed to the stream in large
// pieces. Numeric fields have fixed widths: a value from 10^w up keeps only its last w digits.

#include "score/decimal_digits.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

namespace grivo::score {

// The number whose w last digits a field of width w (at most 19) shows: v itself below 10^w;
// from 10^w up, the digits of v + 10^w after its first one, cut to w.
std::uint32_t field_digits(long long v, int w);

// Pieces of a record written at p, each giving the end of what it wrote.
inline char* put_text(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// " " and a field of width W (at most 7) showing v.
template <int W> char* put_field(char* p, long long v) {
    *p = ' ';
    write_digits<W>(p + 1, field_digits(v, W));
    return p + 1 + W;
}

inline char* put_end_line(char* p) {
    p[0] = '\r';
    p[1] = '\n';
    return p + 2;
}

class ListingWriter {
public:
    explicit ListingWriter(std::ostream& out) : out_(out), buf_(new char[kCapacity]) {}
    ~ListingWriter() { flush(); }
    ListingWriter(const ListingWriter&) = delete;
    ListingWriter& operator=(const ListingWriter&) = delete;

    void text(std::string_view s);
    // Text from outside (a text event, a path) that must stay on its record's line: its CR and
    // LF are written as blanks, so that it cannot start a record of its own.
    void one_line_text(std::string_view s);
    void space() { text(" "); }
    template <int W> void field(long long v) { commit(put_field<W>(room(1 + W), v)); }
    void end_line() { commit(put_end_line(room(2))); }

    // Room for n bytes (at most half the buffer) after what is written; commit(end) keeps what
    // was written there, up to `end`.
    char* room(std::size_t n) {
        if (len_ + n > kCapacity) flush();
        return buf_.get() + len_;
    }
    void commit(const char* end) { len_ = static_cast<std::size_t>(end - buf_.get()); }

    void flush();
    // The stream refused what was handed to it: the rest of the listing would be lost too.
    bool failed() const { return failed_; }
    // Bytes of the listing written so far, those still in the buffer included: where the next
    // record will begin.
    long long written() const { return handed_ + static_cast<long long>(len_); }

private:
    static constexpr std::size_t kCapacity = 64 * 1024;

    std::ostream& out_;
    std::unique_ptr<char[]> buf_;
    std::size_t len_ = 0;
    long long handed_ = 0; // bytes handed to the stream
    bool failed_ = false;
};

} // namespace grivo::score
