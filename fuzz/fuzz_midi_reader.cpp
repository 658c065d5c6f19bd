// Feeds arbitrary bytes to the MIDI reader; the listing is discarded.
#include "byte_source.h"
#include "score/midi_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <streambuf>

namespace {

class DiscardBuf : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto source = byte_source(data, size);
    DiscardBuf sink;
    std::ostream out(&sink);
    const grivo::score::ReadStatus s =
        grivo::score::lecture_midi_stream(source, static_cast<long long>(size), "fuzz.mid", out);
    // A status is either success without text or a known failure with its text.
    const bool known = s.code_lecture >= 1 && s.code_lecture <= 8 && s.code_lecture != 4;
    if (s.code_lecture == 0 ? !s.message_lecture.empty() : !known || s.message_lecture.empty())
        __builtin_trap();
    return 0;
}
