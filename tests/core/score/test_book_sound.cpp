// What the book plays: the notes its openings sound, read from the book's geometry, the notes of
// the MIDI file as written, and the Standard MIDI File of either, read back by our own reader.

#include "score/book_sound.h"

#include "../support/part_tunes.h"
#include "../support/temp_folder.h"
#include "../support/wav_reading.h"
#include "app/numbers.h"
#include "score/sound_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>

using namespace grivo;
using namespace grivo::score;

namespace {

// ms of music per punch step with the defaults: 0.83 mm at 60 mm/s.
constexpr double kStepMs = 0.83 * 1000 / 60;

long long at_step(double steps) {
    return static_cast<long long>(round_half_away(steps * kStepMs));
}

std::vector<SoundNote> book_of(const std::string& listing, const ConversionSettings& s,
                               double key_mm) {
    test::ReadTune t;
    t.listing = listing;
    const ConversionResult r = test::convert(t, s);
    EXPECT_EQ(r.status, PlanStatus::Ok);
    return notes_du_carton(test::geometry_of(r, s), {key_mm});
}

SoundNote sounding(int note, long long start, long long end) {
    SoundNote n;
    n.note = note;
    n.start_ms = start;
    n.end_ms = end;
    return n;
}

// The notes of a listing as the reader wrote them: note, start and end, in listing order.
std::vector<std::tuple<int, long long, long long>> read_back(const std::string& midi_path) {
    std::ostringstream listing;
    EXPECT_TRUE(lecture_midi_into(midi_path, listing).ok());
    std::vector<std::tuple<int, long long, long long>> out;
    std::istringstream in(listing.str());
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("NOTE", 0) != 0) continue;
        const long long start = static_cast<long long>(val(l.substr(5, 7)));
        out.emplace_back(static_cast<int>(val(l.substr(26, 5))), start,
                         start + static_cast<long long>(val(l.substr(32, 5))));
    }
    return out;
}

} // namespace

TEST(BookSound, AnOpeningSoundsFromItsFirstPunchStepToItsLast) {
    // The worked example of the conversion: note 60 from 1000 ms for 500 ms is the slot from
    // step 74 to step 107; a punch at step s cuts steps s - 2 to s + 1.
    const std::vector<SoundNote> notes =
        book_of(test::note_record(1000, 60, 500), test::plain_settings(), kLargeurToucheParDefaut);
    EXPECT_EQ(notes, std::vector<SoundNote>{sounding(60, at_step(72), at_step(108))});
}

// Where a note's sound stops and the note is struck again: cardboard narrower than the key
// leaves the note sounding, as wide as the key silences it; a note of the file played again just
// as the last one ends is struck again.
TEST(BookSound, WhereANoteStopsAndIsStruckAgain) {
    // With PontY 2 the note is the holes 74, 75, 80, 85, 90, 95, 100 and the slot 105 to 107:
    // openings 74-75, 80, ... 100 and 105-107, with 5 x 0.83 - 3 = 1.15 mm of cardboard between.
    ConversionSettings s = test::plain_settings();
    s.PontY = "2";
    const std::string listing = test::note_record(1000, 60, 500);
    const std::vector<SoundNote> one = {sounding(60, at_step(72), at_step(108))};
    std::vector<SoundNote> holes;
    holes.push_back(sounding(60, at_step(72), at_step(76)));
    for (int s0 = 80; s0 <= 100; s0 += 5)
        holes.push_back(sounding(60, at_step(s0 - 2), at_step(s0 + 1)));
    holes.push_back(sounding(60, at_step(103), at_step(108)));

    // Sizes binary floating point holds exactly: 0.5 mm a step, a 1.5 mm punch (3 steps), 12.5 ms
    // a step, PontY 4: 250 ms from 1000 ms are the holes 82, 84, 91 and the slot 98 to 99, with
    // 7 x 0.5 - 1.5 = 2 mm of cardboard between the openings, exactly the key's width.
    ConversionSettings exact = s;
    exact.NbpasY = "4";
    exact.PasmotY = "0.125";
    exact.Poincon = "1.5";
    exact.vitesse = "40";
    exact.PontY = "4";

    ListedNote first;
    first.start_ms = 1000;
    first.duration_ms = 500;
    first.note = 60;
    first.velocity = 100;
    first.part.channel = 1;
    ListedNote again = first;
    again.start_ms = 1500;

    struct Case {
        const char* what;
        std::vector<SoundNote> heard, expected;
    };
    const Case cases[] = {
        {"bridges narrower than the key", book_of(listing, s, 2.0), one},
        {"bridges a little narrower than the key", book_of(listing, s, 1.2), one},
        {"bridges a hair wider than the key", book_of(listing, s, 1.15 - 1e-6), holes},
        {"a key of no width", book_of(listing, s, 0), holes},
        {"bridges exactly the key's width",
         book_of(test::note_record(1000, 60, 250), exact, 2.0),
         {sounding(60, 1000, 1063), sounding(60, 1113, 1150), sounding(60, 1200, 1250)}},
        {"a repeated note of the file struck again as the last one ends",
         notes_du_fichier({first, again}, {}),
         {sounding(60, 1000, 1500), sounding(60, 1500, 2000)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.heard, c.expected) << c.what;
}

TEST(BookSound, MergedNotesSoundAsOneAndNotesOutsideTheScaleDoNotSound) {
    // Two C held to each other cut one slot; 61 is on no track; two E a second apart.
    const std::string listing = test::note_record(1000, 60, 500) +
                                test::note_record(1500, 60, 500) +
                                test::note_record(1000, 61, 800) + test::note_record(0, 64, 200) +
                                test::note_record(1200, 64, 200);
    const std::vector<SoundNote> notes = book_of(listing, test::plain_settings(), 2.0);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].note, 64);
    EXPECT_EQ(notes[1].note, 60);
    EXPECT_EQ(notes[1].start_ms, at_step(72));
    EXPECT_EQ(notes[1].end_ms, at_step(144)); // both notes, 72 steps from 1000 ms
    EXPECT_EQ(notes[2].note, 64);
}

TEST(BookSound, TheExportedMidiFileReadsBackAsTheBooksOpeningsNoteForNote) {
    TempFolder folder;
    const test::ReadTune t = test::read_tune(test::part_tune(), folder.file("Parties.mid"));
    for (const auto& s : {test::plain_settings(), test::bridged_settings()}) {
        const ConversionResult r = test::convert(t, s);
        const BookGeometry g = test::geometry_of(r, s);
        // A key of no width hears every opening apart.
        const std::vector<SoundNote> notes = notes_du_carton(g, {0});
        std::size_t sounding_openings = 0;
        for (const Opening& o : g.openings)
            sounding_openings += o.note >= 0 ? 1 : 0;
        ASSERT_GT(notes.size(), 20u);
        EXPECT_EQ(notes.size(), sounding_openings);

        for (double key : {0.0, kLargeurToucheParDefaut}) {
            const std::vector<SoundNote> heard = notes_du_carton(g, {key});
            const std::string path = folder.file("carton.mid");
            std::ofstream(path, std::ios::binary) << fichier_midi_des_notes(heard, 19);
            // The reader lists a note when it ends: by end, then by note number.
            std::vector<SoundNote> by_end = heard;
            std::stable_sort(by_end.begin(), by_end.end(),
                             [](const SoundNote& a, const SoundNote& b) {
                                 return std::tie(a.end_ms, a.note) < std::tie(b.end_ms, b.note);
                             });
            std::vector<std::tuple<int, long long, long long>> expected;
            for (const SoundNote& n : by_end)
                expected.emplace_back(n.note, n.start_ms, n.end_ms);
            EXPECT_EQ(read_back(path), expected) << "key " << key;
        }
    }
}

TEST(FileSound, TheNotesAsWrittenTakeTheChoices) {
    TempFolder folder;
    const test::ReadTune t = test::read_tune(test::part_tune(), folder.file("Parties.mid"));
    std::istringstream listing(t.listing);
    const ListingContents c = contenu_du_listing(listing, t.read.pistes);

    const std::vector<SoundNote> all = notes_du_fichier(c.notes, {});
    // Track 3 doubles notes of track 1 on channel 1: where they overlap they sound as one.
    EXPECT_LT(all.size(), c.notes.size());
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const SoundNote& a, const SoundNote& b) {
        return a.start_ms < b.start_ms;
    }));
    const std::vector<SoundNote> drums = notes_du_fichier(c.notes, {-2, {{{2, 10}}}});
    ASSERT_EQ(drums.size(), 8u);
    EXPECT_EQ(drums[0].note, 34);
    EXPECT_EQ(drums[0].channel, 10);
    EXPECT_EQ(drums[0].velocity, 100);

    // As a MIDI file: the notes as the listing had them, moved by the transposition.
    const std::string path = folder.file("fichier.mid");
    std::ofstream(path, std::ios::binary) << fichier_midi_des_notes(drums, 19);
    const auto back = read_back(path);
    ASSERT_EQ(back.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(back[i], std::make_tuple(drums[i].note, drums[i].start_ms, drums[i].end_ms));
}

TEST(SoundFiles, TheMidiFileSetsTheProgramOnEveryChannelButTheDrums) {
    std::vector<SoundNote> notes = {sounding(60, 0, 500), sounding(36, 0, 100)};
    notes[1].channel = 10;
    const std::string bytes = fichier_midi_des_notes(notes, 20);
    EXPECT_NE(bytes.find(std::string("\x00\xC0\x14", 3)), std::string::npos);
    EXPECT_EQ(bytes.find('\xC9'), std::string::npos);
    EXPECT_EQ(bytes.compare(0, 4, "MThd"), 0);
}

TEST(SoundFiles, TheWavHeaderDescribesItsSamples) {
    std::string bytes = entete_wav(2, 2, 44100);
    ASSERT_EQ(bytes.size(), 44u);
    const std::int16_t some[] = {1, -2, 32767, -32768};
    echantillons_wav(some, 4, bytes);
    EXPECT_EQ(bytes.substr(44), std::string("\x01\x00\xFE\xFF\xFF\x7F\x00\x80", 8));
    const test::WavRead w = test::read_wav(bytes);
    EXPECT_TRUE(w.riff);
    EXPECT_EQ(w.riff_size, 36u + 8u);
    EXPECT_EQ(w.format, 1u); // PCM
    EXPECT_EQ(w.channels, 2u);
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.byte_rate, 44100u * 4);
    EXPECT_EQ(w.block, 4u);
    EXPECT_EQ(w.bits, 16u);
    EXPECT_EQ(w.data_size, 8u);
    EXPECT_EQ(w.samples, std::vector<std::int16_t>(std::begin(some), std::end(some)));
}
