#pragma once
// The largest book of the benchmarks: a tune whose punch list holds about 30,000 entries (the
// list's limit is 32,767) with the default settings.

#include "score/smf_builder.h"

#include <cstdint>
#include <string>

namespace grivo::bench {

constexpr int kNotes = 11000;
constexpr int kDivision = 480;
constexpr std::uint32_t kSlot = 240; // ticks between two notes

// Notes one after another over the 29 notes of the default scale, three in four a single hole,
// the others long enough for stops.
inline std::string largest_tune() {
    score::SmfBuilder b(0, kDivision);
    static const int scale[] = {57, 48, 50, 53, 55, 60, 62, 64, 65, 66, 67, 69, 70, 71, 72,
                                73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 86, 68};
    std::uint32_t now = 0;
    for (int k = 0; k < kNotes; ++k) {
        const std::uint32_t at = static_cast<std::uint32_t>(k) * kSlot;
        const std::uint32_t length = k % 4 ? 40 : 200;
        const int note = scale[(k * 7) % 29];
        b.noteOn(at - now, 1, note, 90).noteOff(length, 1, note);
        now = at + length;
    }
    b.endOfTrack();
    return b.bytes();
}

} // namespace grivo::bench
