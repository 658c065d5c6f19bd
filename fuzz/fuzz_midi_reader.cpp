// Feeds arbitrary bytes to the MIDI reader; the listing is discarded.
#include "byte_source.h"
#include "score/midi_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <streambuf>

namespace {

using grivo::score::ReadCode;

class DiscardBuf : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The statuses bytes alone can give: the source is there and the sink takes everything.
bool reading_fault(ReadCode code) {
    switch (code) {
    case ReadCode::UnexpectedEof:
    case ReadCode::BadDeltaTime:
    case ReadCode::RunningStatusError:
    case ReadCode::NoMThd:
    case ReadCode::NoMTrk:
    case ReadCode::TooManyTempoChanges:
    case ReadCode::UnsupportedDivision:
        return true;
    case ReadCode::Ok:
    case ReadCode::CannotOpen:
    case ReadCode::CannotWriteListing:
        break;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto source = byte_source(data, size);
    DiscardBuf sink;
    std::ostream out(&sink);
    const grivo::score::ReadStatus s =
        grivo::score::lecture_midi_stream(source, static_cast<long long>(size), "fuzz.mid", out);
    // A status is either success without text or a reading fault with its text.
    if (s.ok() ? !s.message_lecture.empty()
               : !reading_fault(s.code_lecture) || s.message_lecture.empty())
        __builtin_trap();
    return 0;
}
