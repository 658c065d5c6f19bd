/*
 * Gathers the event bytes of each track in its own string and wraps them in chunks only when
 * bytes() is called, since lengths and track count can change until then. Events go to the last
 * track started, so the order of calls is the order in the file. No end of track is added unless
 * asked for.
 */
#include "score/smf_builder.h"

namespace grivo::score {

namespace {

void put_be(std::string& s, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Seven bits a byte, the high bit set on all but the last. Groups come out lowest first, so they
// are stored and then written backwards: 200 gives 0x48, then 0x81, and is written 81 48. Five
// groups hold any 32-bit value.
void put_vlq(std::string& s, std::uint32_t v) {
    char tmp[5];
    int n = 0;
    tmp[n++] = static_cast<char>(v & 0x7F);
    while ((v >>= 7) != 0)
        tmp[n++] = static_cast<char>(0x80 | (v & 0x7F));
    while (n > 0)
        s += tmp[--n];
}

} // namespace

SmfBuilder::SmfBuilder(int format, int division) : format_(format), division_(division) {}

std::string& SmfBuilder::current() {
    if (tracks_.empty()) tracks_.emplace_back();
    return tracks_.back();
}

SmfBuilder& SmfBuilder::track() {
    tracks_.emplace_back();
    return *this;
}

SmfBuilder& SmfBuilder::delta(std::uint32_t ticks) {
    put_vlq(current(), ticks);
    return *this;
}

SmfBuilder& SmfBuilder::raw(std::initializer_list<int> bytes) {
    std::string& t = current();
    for (int b : bytes)
        t += static_cast<char>(b & 0xFF);
    return *this;
}

SmfBuilder& SmfBuilder::noteOn(std::uint32_t d, int ch, int note, int vel) {
    delta(d);
    // Channels count from 1 but are stored from 0: channel 10 gives the status 0x99.
    return raw({0x90 | ((ch - 1) & 0x0F), note, vel});
}

SmfBuilder& SmfBuilder::noteOff(std::uint32_t d, int ch, int note, int vel) {
    delta(d);
    return raw({0x80 | ((ch - 1) & 0x0F), note, vel});
}

SmfBuilder& SmfBuilder::tempo(std::uint32_t d, std::uint32_t usPerQuarter) {
    delta(d);
    // raw() keeps the low byte of each number, so the shifts need no mask: 500000 gives 07 A1 20.
    return raw({0xFF, 0x51, 0x03, static_cast<int>(usPerQuarter >> 16),
                static_cast<int>(usPerQuarter >> 8), static_cast<int>(usPerQuarter)});
}

SmfBuilder& SmfBuilder::meta(std::uint32_t d, int type, const std::string& data) {
    delta(d);
    raw({0xFF, type});
    const std::size_t n = data.size();
    if (n < 0x80)
        raw({static_cast<int>(n)});
    else
        raw({0x80 | static_cast<int>((n >> 7) & 0x7F), static_cast<int>(n & 0x7F)});
    current() += data;
    return *this;
}

SmfBuilder& SmfBuilder::endOfTrack(std::uint32_t d) {
    delta(d);
    return raw({0xFF, 0x2F, 0x00});
}

SmfBuilder& SmfBuilder::declaredTracks(int n) {
    declared_tracks_ = n;
    return *this;
}

std::string SmfBuilder::bytes() const {
    std::string s = "MThd";
    put_be(s, 6, 4);
    put_be(s, static_cast<std::uint32_t>(format_), 2);
    // Zero is a valid override; a negative value means the tracks are counted.
    const int count = declared_tracks_ >= 0 ? declared_tracks_ : static_cast<int>(tracks_.size());
    put_be(s, static_cast<std::uint32_t>(count), 2);
    put_be(s, static_cast<std::uint32_t>(division_), 2);
    for (const std::string& t : tracks_) {
        s += "MTrk";
        put_be(s, static_cast<std::uint32_t>(t.size()), 4);
        s += t;
    }
    return s;
}

} // namespace grivo::score
