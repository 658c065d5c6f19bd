#pragma once
// Reading an event listing back: its lines without their end ("\n" and one "\r" before it),
// read in large pieces, each with where it begins in the listing; and the fields of a "NOTE"
// record by their columns.

#include "score/midi_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <istream>
#include <string_view>
#include <vector>

namespace grivo::score {

class ListingLines {
public:
    explicit ListingLines(std::istream& in) : in_(in), buf_(kPiece) {}

    bool next(std::string_view& line) {
        for (;;) {
            const char* from = buf_.data() + begin_;
            const void* nl = std::memchr(from, '\n', end_ - begin_);
            if (nl != nullptr) {
                const auto length = static_cast<std::size_t>(static_cast<const char*>(nl) - from);
                line = without_cr(std::string_view(from, length));
                offset_ = base_ + static_cast<long long>(begin_);
                begin_ += length + 1;
                return true;
            }
            if (!fetch()) break;
        }
        // The last line without its "\n", when there is one.
        if (begin_ == end_) return false;
        line = without_cr(std::string_view(buf_.data() + begin_, end_ - begin_));
        offset_ = base_ + static_cast<long long>(begin_);
        begin_ = end_;
        return true;
    }

    // Bytes of the listing before the line last given.
    long long offset() const { return offset_; }

private:
    static constexpr std::size_t kPiece = 64 * 1024;

    static std::string_view without_cr(std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

    // Keeps the unfinished line at the front and reads more after it; false at the end.
    bool fetch() {
        if (done_) return false;
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        base_ += static_cast<long long>(begin_);
        end_ -= begin_;
        begin_ = 0;
        if (buf_.size() - end_ < kPiece / 2) buf_.resize(buf_.size() * 2);
        in_.read(buf_.data() + end_, static_cast<std::streamsize>(buf_.size() - end_));
        const auto got = static_cast<std::size_t>(std::max<std::streamsize>(0, in_.gcount()));
        end_ += got;
        done_ = got == 0;
        return got != 0;
    }

    std::istream& in_;
    std::vector<char> buf_;
    std::size_t begin_ = 0, end_ = 0;
    long long base_ = 0;   // bytes of the listing before buf_[0]
    long long offset_ = 0; // of the line last given
    bool done_ = false;
};

// Characters `at` to `at + length` of a line (counted from 0), as far as the line goes.
inline std::string_view listing_field(std::string_view line, std::size_t at, std::size_t length) {
    return at < line.size() ? line.substr(at, length) : std::string_view{};
}

inline bool listing_code_is(std::string_view line, std::string_view code) {
    return line.size() >= code.size() && std::memcmp(line.data(), code.data(), code.size()) == 0;
}

// Columns of a "NOTE" record, counted from 0: the start time as the conversion reads it
// (columns 5 to 12), the channel, the note number, the duration and the velocity.
inline std::string_view note_start_field(std::string_view l) {
    return listing_field(l, 4, 8);
}
inline std::string_view note_channel_field(std::string_view l) {
    return listing_field(l, 20, 5);
}
inline std::string_view note_number_field(std::string_view l) {
    return listing_field(l, 26, 5);
}
inline std::string_view note_duration_field(std::string_view l) {
    return listing_field(l, 32, 5);
}
inline std::string_view note_velocity_field(std::string_view l) {
    return listing_field(l, 38, 5);
}

// Follows the tracks of a listing read in order: the index in `tracks` (file order) of the track
// holding the record at `offset`, the last one that begins at or before it; npos before the first.
class TrackCursor {
public:
    explicit TrackCursor(const std::vector<ListingTrack>& tracks) : tracks_(tracks) {}
    std::size_t at(long long offset) {
        while (next_ < tracks_.size() && tracks_[next_].offset <= offset)
            ++next_;
        return next_ == 0 ? npos : next_ - 1;
    }
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    const std::vector<ListingTrack>& tracks_;
    std::size_t next_ = 0;
};

} // namespace grivo::score
