#pragma once
// Tunes of several tracks and channels for the tests of the choices, the transposition table
// and the sound, written with SmfBuilder (deterministic: the same bytes on every run).

#include "app/numbers.h"
#include "config/parameter_fields.h"
#include "score/book_geometry.h"
#include "score/conversion.h"
#include "score/midi_reader.h"
#include "score/smf_builder.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace grivo::test {

// A format 1 file at 480 ticks a quarter note: a tempo track (120, then 150 quarter notes a
// minute from tick 3840); track 1 "Melodie" on channel 1 (program 20): a tune over the default
// scale with notes the scale lacks (61, 63), the same note three times legato, held notes long
// enough for bridges; track 2 "Basse" on channel 2 with long bass notes, and channel 10 (drums)
// in the same track; track 3 on channel 1 again, doubling some notes of track 1, one of them
// over a longer time.
inline std::string part_tune() {
    score::SmfBuilder b(1, 480);
    b.track().meta(0, 0x03, "Tempo").tempo(0, 500000).tempo(3840, 400000).endOfTrack();

    b.track().meta(0, 0x03, "Melodie").raw({0x00, 0xC0, 19});
    static const int melody[] = {72, 74, 76, 77, 79, 81, 61, 79, 77, 76, 74, 72,
                                 60, 60, 60, 64, 67, 63, 72, 71, 69, 67, 65, 64};
    std::uint32_t gap = 0;
    for (int k = 0; k < 24; ++k) {
        const int note = melody[k];
        const bool held = k % 6 == 5;
        const bool legato = note == 60;
        const std::uint32_t length = held ? 1440 : legato ? 240 : 200;
        b.noteOn(gap, 1, note, 80 + k).noteOff(length, 1, note);
        gap = legato ? 0 : 40;
    }
    b.endOfTrack();

    b.track().meta(0, 0x03, "Basse").raw({0x00, 0xC1, 32}).meta(0, 0x04, "Contrebasse");
    static const int bass[] = {48, 53, 55, 48, 50, 53};
    for (int k = 0; k < 6; ++k)
        b.noteOn(k == 0 ? 0 : 120, 2, bass[k], 90).noteOff(840, 2, bass[k]);
    // Drums on channel 10 of the same track, after the bass.
    for (int k = 0; k < 8; ++k)
        b.noteOn(k == 0 ? 0 : 200, 10, k % 2 ? 38 : 36, 100).noteOff(40, 10, k % 2 ? 38 : 36);
    b.endOfTrack();

    b.track();
    for (int k = 0; k < 6; ++k)
        b.noteOn(k == 0 ? 480 : 280, 1, melody[k], 70).noteOff(k == 2 ? 720 : 200, 1, melody[k]);
    b.endOfTrack();
    return b.bytes();
}

// One note of a small tune: its track (1 up), channel, start and length (ms) and number.
struct TuneNote {
    int track = 1, channel = 1;
    std::uint32_t start_ms = 0, length_ms = 0;
    int note = 60;
};

// A format 1 file at one tick a millisecond (division 500, the start tempo), an empty tempo
// track 0 and the tracks of `notes` from 1 up, each note where and as long as it says.
inline std::string tune_of(const std::vector<TuneNote>& notes) {
    int tracks = 0;
    for (const TuneNote& n : notes)
        tracks = std::max(tracks, n.track);
    score::SmfBuilder b(1, 500);
    b.track().endOfTrack();
    for (int t = 1; t <= tracks; ++t) {
        struct Event {
            std::uint32_t at;
            bool on;
            const TuneNote* n;
        };
        std::vector<Event> events;
        for (const TuneNote& n : notes)
            if (n.track == t) {
                events.push_back({n.start_ms, true, &n});
                events.push_back({n.start_ms + n.length_ms, false, &n});
            }
        // In time, a note ending before one starting at the same time.
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            return a.at != b.at ? a.at < b.at : (!a.on && b.on);
        });
        b.track();
        std::uint32_t now = 0;
        for (const Event& e : events) {
            if (e.on)
                b.noteOn(e.at - now, e.n->channel, e.n->note, 100);
            else
                b.noteOff(e.at - now, e.n->channel, e.n->note);
            now = e.at;
        }
        b.endOfTrack();
    }
    return b.bytes();
}

// The settings the tests convert the tune with: the design defaults, and a machine with
// bridges, the finger of a mechanical key frame and the scale check.
inline score::ConversionSettings plain_settings() {
    return score::default_conversion_settings();
}
inline score::ConversionSettings bridged_settings() {
    score::ConversionSettings s = score::default_conversion_settings();
    s.PontY = "2";
    s.bridge_threshold = "4";
    s.finger_on = true;
    s.finger_mm = "1.2";
    s.check_scale = true;
    return s;
}

// A "NOTE" record and its "NOOF" as the reader writes them (channel 1, velocity 100).
inline std::string note_record(int start_ms, int note, int duration_ms) {
    const std::string n = digit_pattern(note, 5);
    return "NOTE " + digit_pattern(start_ms, 7) + " 000000 00001 " + n + " " +
           digit_pattern(duration_ms, 5) + " 00100 X\r\nNOOF " +
           digit_pattern(start_ms + duration_ms, 7) + " 000000 00001 " + n + "\r\n";
}

// A MIDI file read into its listing.
struct ReadTune {
    score::ReadStatus read;
    std::string listing;
};
inline ReadTune read_tune(const std::string& bytes, const std::string& path) {
    std::ofstream(path, std::ios::binary) << bytes;
    std::ostringstream listing;
    ReadTune t;
    t.read = score::lecture_midi_into(path, listing);
    t.listing = listing.str();
    return t;
}

inline score::ConversionResult convert(const ReadTune& t, const score::ConversionSettings& s,
                                       const score::ConversionChoices& choix = {}) {
    score::ConversionInput in;
    in.settings = s;
    in.fichier_midi = "/m/Parties.mid";
    in.code_lecture = t.read.code_lecture;
    in.pistes = t.read.pistes;
    in.choix = choix;
    std::istringstream listing(t.listing);
    return score::conversion(in, listing);
}

// The plan as grivo-cli prints it: the entries, the service message and the two texts.
inline std::string plan_text(const score::ConversionResult& r) {
    std::string out;
    for (const auto& e : r.punch_list.entries())
        out += e + "\n";
    return out + r.service_message + "\n" + r.texte_duree + "\n" + r.texte_longueur + "\n";
}

// The fields of the conversion settings by their names, the design defaults for the others.
inline score::FieldText fields_of(const score::ConversionSettings& s) {
    return [s](std::string_view name) -> std::string {
        if (name == "NbpasY") return s.NbpasY;
        if (name == "PasmotY") return s.PasmotY;
        if (name == "Poincon") return s.Poincon;
        if (name == "PontY") return s.PontY;
        if (name == "NBTouches") return s.NBTouches;
        if (name.rfind("Note(", 0) == 0)
            return s.Note.at(std::stoul(std::string(name.substr(5))) - 1);
        return config::default_field_text(name);
    };
}

inline score::BookGeometry geometry_of(const score::ConversionResult& r,
                                       const score::ConversionSettings& s) {
    return score::book_geometry(r.punch_list,
                                score::book_settings_from(fields_of(s), r.duree_pas_ms));
}

} // namespace grivo::test
