#pragma once
// The events of a Standard MIDI File, each with its track and absolute tick, and a format 1 file
// merged into one track (format 0) as a sequencer exports it.

#include "score/smf_builder.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace grivo::test {

struct SmfEvent {
    int track = 0; // from 0, in file order
    std::uint32_t tick = 0;
    std::string bytes; // status byte (running status written out), then its data
    bool end_of_track() const {
        return bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == 0x2F;
    }
};

struct SmfFile {
    int format = 0, division = 0;
    std::vector<SmfEvent> events; // in file order; empty when the bytes are no file
};

inline SmfFile smf_events(const std::string& s) {
    SmfFile f;
    std::size_t at = 0;
    const auto byte = [&]() -> unsigned {
        return at < s.size() ? static_cast<unsigned char>(s[at++]) : 0u;
    };
    const auto be = [&](int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | byte();
        return v;
    };
    const auto vlq = [&] {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned b = byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) break;
        }
        return v;
    };
    if (s.compare(0, 4, "MThd") != 0) return f;
    at = 4;
    const std::uint32_t header = be(4);
    f.format = static_cast<int>(be(2));
    const int tracks = static_cast<int>(be(2));
    f.division = static_cast<int>(be(2));
    at = 8 + header;
    for (int t = 0; t < tracks && at + 8 <= s.size(); ++t) {
        at += 4; // "MTrk"
        const std::uint32_t length = be(4);
        const std::size_t end = at + length;
        std::uint32_t tick = 0;
        unsigned status = 0;
        while (at < end && at < s.size()) {
            tick += vlq();
            SmfEvent e{t, tick, {}};
            unsigned first = byte();
            if (first < 0x80) {
                --at; // running status
                first = status;
            } else if (first < 0xF0) {
                status = first;
            }
            e.bytes += static_cast<char>(first);
            std::size_t data = 0;
            const auto length = [&] {
                data = vlq();
                char tmp[5];
                int n = 0;
                std::uint32_t v = static_cast<std::uint32_t>(data);
                tmp[n++] = static_cast<char>(v & 0x7F);
                while ((v >>= 7) != 0)
                    tmp[n++] = static_cast<char>(0x80 | (v & 0x7F));
                while (n > 0)
                    e.bytes += tmp[--n];
            };
            if (first == 0xFF) {
                e.bytes += static_cast<char>(byte());
                length();
            } else if (first == 0xF0 || first == 0xF7) {
                length();
            } else {
                data = (first & 0xF0) == 0xC0 || (first & 0xF0) == 0xD0 ? 1 : 2;
            }
            for (std::size_t i = 0; i < data; ++i)
                e.bytes += static_cast<char>(byte());
            f.events.push_back(e);
        }
        at = end;
    }
    return f;
}

// Every event of every track at its tick, those of one tick in the order of their tracks, and one
// end of track at the last tick.
inline std::string format0_merge(const std::string& smf) {
    SmfFile f = smf_events(smf);
    std::uint32_t last = 0;
    std::vector<SmfEvent> events;
    for (const SmfEvent& e : f.events) {
        last = std::max(last, e.tick);
        if (!e.end_of_track()) events.push_back(e);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const SmfEvent& a, const SmfEvent& b) { return a.tick < b.tick; });
    score::SmfBuilder b(0, f.division);
    b.track();
    std::uint32_t now = 0;
    for (const SmfEvent& e : events) {
        b.delta(e.tick - now);
        for (char c : e.bytes)
            b.raw({static_cast<unsigned char>(c)});
        now = e.tick;
    }
    b.endOfTrack(last - now);
    return b.bytes();
}

} // namespace grivo::test
