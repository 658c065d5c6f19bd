#pragma once
// The MIDI file as the reader sees it: one block of up to 1,100 bytes at a time, of which 1,000
// are consumed before the next read, so that fields read in one piece have 100 bytes of
// look-ahead. Nothing else of the file is held in memory.

#include "score/midi_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

namespace grivo::score {

using ReadFn = std::function<std::size_t(char*, std::size_t)>;

inline constexpr std::size_t kBlockRead = 1100; // bytes fetched per read
inline constexpr std::size_t kBlockStep = 1000; // bytes consumed before the next read

// The file seen through one block of up to 1,100 bytes. A byte asked for past the end of the
// file sets the failed state and reads as 0.
class BlockInput {
public:
    BlockInput(const ReadFn& read, const ReaderProgress& progress)
        : read_(read), progress_(progress) {}

    void first_block() { fill(); }

    int get() {
        if (pos_ < std::min(len_, kBlockStep)) return buf_[pos_++];
        return get_at_block_end();
    }

    std::uint32_t get_be(int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | static_cast<std::uint32_t>(get());
        return v;
    }

    bool failed() const { return failed_; }
    long long offset() const { return block_start_ + static_cast<long long>(pos_); }

    // Passes over n bytes, failing when the file ends first.
    void skip(std::uint64_t n) {
        if (!advance(n)) failed_ = true;
    }

    // Moves to a file offset, forwards or back within the current block. Past the end of the
    // file the position stays at the end, so the next byte asked for fails.
    void move_to(long long target) {
        if (target < offset()) {
            pos_ -= static_cast<std::size_t>(std::min<long long>(offset() - target, pos_));
            return;
        }
        advance(static_cast<std::uint64_t>(target - offset()));
    }

    // True when the next four bytes are the chunk marker `m`; fewer bytes left is no marker.
    bool marker(const char* m) {
        for (int i = 0; i < 4; ++i) {
            if (at_end() || get() != static_cast<unsigned char>(m[i])) return false;
        }
        return true;
    }

private:
    // get() once the bytes before the next block are used up: kept out of line so that get()
    // itself stays small enough to be inlined.
    [[gnu::noinline]] int get_at_block_end() {
        if (at_end()) {
            failed_ = true;
            return 0;
        }
        return buf_[pos_++];
    }

    bool at_end() {
        if (pos_ >= kBlockStep && len_ >= kBlockStep) next_block();
        return pos_ >= len_;
    }

    bool advance(std::uint64_t n) {
        while (n > 0) {
            if (at_end()) return false;
            const std::size_t step =
                static_cast<std::size_t>(std::min<std::uint64_t>(n, len_ - pos_));
            pos_ += step;
            n -= step;
        }
        return true;
    }

    // The next block starts 1,000 bytes after the current one; the 100 bytes already held
    // are kept and the rest is fetched.
    void next_block() {
        while (pos_ >= kBlockStep && len_ >= kBlockStep) {
            std::memmove(buf_, buf_ + kBlockStep, len_ - kBlockStep);
            len_ -= kBlockStep;
            pos_ -= kBlockStep;
            block_start_ += static_cast<long long>(kBlockStep);
            fill();
        }
    }

    void fill() {
        while (len_ < kBlockRead && !source_done_ && read_) {
            const std::size_t want = kBlockRead - len_;
            const std::size_t got =
                std::min(want, read_(reinterpret_cast<char*>(buf_) + len_, want));
            if (got == 0) source_done_ = true;
            len_ += got;
            fetched_ += static_cast<long long>(got);
        }
        if (progress_.setValue) progress_.setValue(fetched_ + 1);
    }

    const ReadFn& read_;
    const ReaderProgress& progress_;
    unsigned char buf_[kBlockRead];
    std::size_t len_ = 0;
    std::size_t pos_ = 0;
    long long block_start_ = 0;
    long long fetched_ = 0;
    bool source_done_ = false;
    bool failed_ = false;
};

} // namespace grivo::score
