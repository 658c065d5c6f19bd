/*
 * Writes notes as a MIDI file and samples as WAV data, both as byte strings in memory. For MIDI,
 * each note becomes a start and an end at absolute times, which are sorted and then turned into
 * the deltas the builder expects. The WAV header and samples are made apart, so the frame count
 * given to the header must match the samples appended after it.
 */
#include "score/sound_files.h"

#include "score/smf_builder.h"
#include "score/tracks_and_channels.h"

#include <algorithm>
#include <tuple>

namespace grivo::score {

namespace {

constexpr int kDivision = 1000;
constexpr std::uint32_t kMicrosecondsAQuarter = 1000000;

struct Event {
    long long at = 0;
    bool on = false;
    int channel = 1, note = 0, velocity = 0;
};

void put_le(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

std::string fichier_midi_des_notes(const std::vector<SoundNote>& notes, int programme) {
    SmfBuilder b(0, kDivision);
    b.track().tempo(0, kMicrosecondsAQuarter);
    // Indexed by channel, entry 0 unused: channels must lie within 1 to 16.
    bool used[17] = {};
    std::vector<Event> events;
    for (const SoundNote& n : notes) {
        used[n.channel] = true;
        events.push_back({std::max(0LL, n.start_ms), true, n.channel, n.note, n.velocity});
        events.push_back({std::max(0LL, n.end_ms), false, n.channel, n.note, 64});
    }
    for (int c = 1; c <= 16; ++c)
        if (used[c] && c != kPercussionChannel)
            b.delta(0).raw({0xC0 | (c - 1), std::clamp(programme, 0, 127)});
    // false sorts before true, so a note struck again at the moment it ends is released first and
    // the new one is not cut short.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return std::tie(a.at, a.on, a.channel, a.note) < std::tie(b.at, b.on, b.channel, b.note);
    });
    long long now = 0;
    for (const Event& e : events) {
        // Not negative: times are clamped to 0 and sorted above.
        const auto delta = static_cast<std::uint32_t>(e.at - now);
        if (e.on)
            b.noteOn(delta, e.channel, e.note, e.velocity);
        else
            b.noteOff(delta, e.channel, e.note, e.velocity);
        now = e.at;
    }
    b.endOfTrack();
    return b.bytes();
}

std::string entete_wav(long long frames, int channels, int sample_rate) {
    const auto data = static_cast<std::uint32_t>(frames * channels * 2);
    std::string s;
    s += "RIFF";
    // The size counts what follows this field, 36 more header bytes and the data: 1000 stereo
    // frames give 4000 and 4036.
    put_le(s, 36 + data, 4);
    s += "WAVEfmt ";
    put_le(s, 16, 4);
    put_le(s, 1, 2); // PCM
    put_le(s, static_cast<std::uint32_t>(channels), 2);
    put_le(s, static_cast<std::uint32_t>(sample_rate), 4);
    put_le(s, static_cast<std::uint32_t>(sample_rate * channels * 2), 4);
    put_le(s, static_cast<std::uint32_t>(channels * 2), 2);
    put_le(s, 16, 2);
    s += "data";
    put_le(s, data, 4);
    return s;
}

void echantillons_wav(const std::int16_t* samples, std::size_t count, std::string& out) {
    for (std::size_t i = 0; i < count; ++i)
        put_le(out, static_cast<std::uint16_t>(samples[i]), 2);
}

} // namespace grivo::score
