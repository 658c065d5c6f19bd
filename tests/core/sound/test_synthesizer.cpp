// The book's sound rendered offline by FluidSynth with Debian's General MIDI SoundFont: at the
// middle of each opening the WAV file holds energy at the fundamental of the opening's note
// (a Goertzel filter), and silence where no note sounds.

#include "synthesizer.h"

#include "../support/part_tunes.h"
#include "../support/temp_folder.h"
#include "../support/wav_reading.h"
#include "app/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

using namespace grivo;
using namespace grivo::score;

namespace {

// The left channel of a 16-bit stereo WAV file, its header checked.
std::vector<double> left_channel(const std::string& path, int& rate) {
    const test::WavRead w = test::read_wav_file(path);
    EXPECT_TRUE(w.riff);
    EXPECT_EQ(w.channels, 2u);
    EXPECT_EQ(w.bits, 16u);
    EXPECT_EQ(w.data_size, w.samples.size() * 2);
    rate = static_cast<int>(w.rate);
    std::vector<double> left;
    for (std::size_t i = 0; i + 1 < w.samples.size(); i += 2)
        left.push_back(w.samples[i] / 32768.0);
    return left;
}

// Amplitude of the component at `hz` of `n` samples from `first` (Goertzel).
double amplitude(const std::vector<double>& x, std::size_t first, std::size_t n, double hz,
                 int rate) {
    const double c = 2 * std::cos(2 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    for (std::size_t i = first; i < first + n && i < x.size(); ++i) {
        const double s = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / static_cast<double>(n);
}

double peak(const std::vector<double>& x, std::size_t first, std::size_t last) {
    double p = 0;
    for (std::size_t i = first; i < last && i < x.size(); ++i)
        p = std::max(p, std::abs(x[i]));
    return p;
}

double fundamental(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

} // namespace

TEST(Synthesizer, EachOpeningSoundsItsNoteAndTheCardboardBetweenIsSilent) {
    TempFolder folder;
    // C, F# and A, 600 ms each, two seconds apart (none of them a harmonic or a sub-octave of
    // another), and between the first two a note the scale lacks (61): the silence there is
    // checked below.
    test::ReadTune t;
    t.listing = test::note_record(100, 60, 600) + test::note_record(1700, 61, 600) +
                test::note_record(2700, 66, 600) + test::note_record(5300, 69, 600);
    const ConversionSettings s = test::plain_settings();
    const ConversionResult r = test::convert(t, s);
    const BookGeometry g = test::geometry_of(r, s);
    const std::vector<SoundNote> notes = notes_du_carton(g, ReglagesLecture{});
    ASSERT_EQ(notes.size(), 3u);

    const std::string wav = folder.file("carton.wav");
    const sound::FichierWav w = sound::ecrire_wav(notes, sound::SynthSettings{}, wav);
    ASSERT_TRUE(w.ok) << w.message;
    int rate = 0;
    const std::vector<double> x = left_channel(wav, rate);
    ASSERT_EQ(rate, sound::kFrequence);
    ASSERT_EQ(x.size(), static_cast<std::size_t>(w.frames));
    const auto frame = [rate](long long ms) { return static_cast<std::size_t>(ms * rate / 1000); };

    const std::size_t window = 4096;
    for (const SoundNote& n : notes) {
        const std::size_t middle = frame((n.start_ms + n.end_ms) / 2);
        const double own = amplitude(x, middle - window / 2, window, fundamental(n.note), rate);
        EXPECT_GT(own, 0.005) << "note " << n.note << " is not heard";
        for (const SoundNote& other : notes) {
            if (other.note == n.note) continue;
            const double theirs =
                amplitude(x, middle - window / 2, window, fundamental(other.note), rate);
            EXPECT_GT(own, 10 * theirs) << "note " << n.note << " against " << other.note;
        }
    }
    // Silence between the notes once a note's release (about half a second) has died away.
    const std::size_t release = frame(800);
    for (std::size_t i = 0; i + 1 < notes.size(); ++i) {
        const std::size_t from = frame(notes[i].end_ms) + release;
        const std::size_t to = frame(notes[i + 1].start_ms);
        ASSERT_LT(from, to);
        EXPECT_LT(peak(x, from, to), 1e-3) << "after note " << notes[i].note;
    }
    EXPECT_LT(peak(x, frame(notes[2].end_ms) + release, x.size()), 1e-3);
}

TEST(Synthesizer, WithoutItsSoundFontNothingIsWrittenAndTheReasonIsGiven) {
    TempFolder folder;
    const std::string wav = folder.file("carton.wav");
    const std::string not_one = folder.file("faux.sf2");
    std::ofstream(not_one) << "RIFF\x04\x00\x00\x00WAVE";
    SoundNote n;
    n.note = 60;
    n.end_ms = 100;
    for (const auto& [soundfont, why] :
         {std::pair{folder.file("absent.sf2"),
                    "Son indisponible : SoundFont introuvable : " + folder.file("absent.sf2") +
                        " (paquet timgm6mb-soundfont)"},
          std::pair{not_one, "Son indisponible : SoundFont illisible : " + not_one},
          std::pair{folder.path().string(),
                    "Son indisponible : SoundFont introuvable : " + folder.path().string() +
                        " (paquet timgm6mb-soundfont)"}}) {
        std::ofstream(wav) << "before";
        sound::SynthSettings s;
        s.soundfont = soundfont;
        const sound::FichierWav w = sound::ecrire_wav({n}, s, wav);
        EXPECT_FALSE(w.ok);
        EXPECT_TRUE(w.unavailable);
        EXPECT_EQ(w.message, why);
        std::ifstream in(wav);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "before");
    }
}

TEST(Synthesizer, PlaysFromAnyTimeOfThePiece) {
    std::string why;
    std::unique_ptr<sound::Synthesizer> y = sound::Synthesizer::ouvrir({}, why);
    ASSERT_TRUE(y) << why;
    SoundNote a, b;
    a.note = 60;
    a.start_ms = 0;
    a.end_ms = 1000;
    b.note = 72;
    b.start_ms = 3000;
    b.end_ms = 3500;
    // From 500 ms: the first note sounds at once, for half a second; then silence.
    y->jouer({a, b}, 500);
    std::vector<std::int16_t> buf(2 * 4410);
    y->rendre(buf.data(), 4410);
    EXPECT_EQ(y->position_ms(), 600);
    std::vector<double> left;
    for (std::size_t i = 0; i < buf.size(); i += 2)
        left.push_back(buf[i] / 32768.0);
    EXPECT_GT(amplitude(left, 0, left.size(), fundamental(60), y->frequence()), 0.001);
    EXPECT_FALSE(y->fini());
    std::vector<std::int16_t> rest(2 * 44100 * 3);
    y->rendre(rest.data(), 44100 * 3);
    EXPECT_TRUE(y->fini());
}
