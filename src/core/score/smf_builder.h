#pragma once
// Builds Standard MIDI Files in memory: the one writer of their bytes (the book's sound, the book
// file, and the tests, benches, fuzz seeds and the demo tune). Raw enough to write broken files
// too.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace grivo::score {

// Events added before the first track() go into a first track started on the spot. Every
// event is written with its full status byte; running status is written with raw().
class SmfBuilder {
public:
    SmfBuilder(int format, int division);              // header written by bytes()
    SmfBuilder& track();                               // starts a new "MTrk" chunk
    SmfBuilder& delta(std::uint32_t ticks);            // variable-length delta time
    SmfBuilder& raw(std::initializer_list<int> bytes); // raw bytes (status, data ...)
    SmfBuilder& noteOn(std::uint32_t delta, int ch, int note, int vel); // ch 1..16
    SmfBuilder& noteOff(std::uint32_t delta, int ch, int note, int vel = 64);
    SmfBuilder& tempo(std::uint32_t delta, std::uint32_t usPerQuarter);
    // Meta event with 1 or 2 length bytes, up to 16,383 data bytes.
    SmfBuilder& meta(std::uint32_t delta, int type, const std::string& data);
    SmfBuilder& endOfTrack(std::uint32_t delta = 0);
    SmfBuilder& declaredTracks(int n); // override the count in the header
    std::string bytes() const;         // whole file, chunk lengths filled in

private:
    std::string& current(); // the last track, started if none

    int format_;
    int division_;
    int declared_tracks_ = -1;
    std::vector<std::string> tracks_;
};

} // namespace grivo::score
