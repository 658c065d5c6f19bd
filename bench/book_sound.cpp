// The transposition table and the book's sound on the largest book: a tune of four parts whose
// punch list holds about 30,000 entries (the list's limit is 32,767), converted with the
// default settings. Prints the time of the table of the 49 transpositions (from the listing's
// notes, and from the MIDI file through the reader), of the 49 whole conversions it spares, and
// of what "Écouter" does before the first sound: the book's notes from its geometry, the
// synthesiser opened with its SoundFont, the notes given to it and its first 10 ms rendered.
//
//   build/bench/book_sound          (taskset -c 0,1 build/bench/book_sound: on two cores)

#include "score/book_sound.h"
#include "config/parameter_fields.h"
#include "score/book_geometry.h"
#include "score/conversion.h"
#include "score/midi_reader.h"
#include "score/smf_builder.h"
#include "score/tracks_and_channels.h"
#include "score/transposition.h"
#include "synthesizer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace grivo;
using namespace grivo::score;

namespace {

constexpr int kRuns = 9;
constexpr int kParts = 4;
constexpr int kNotesAPart = 3000;
constexpr int kDivision = 480;

// Four parts in C major over three octaves (the default scale holds 29 notes from 48 to 86 and
// lacks a few of them), a bass, an inner part, a counter-melody and a tune, with repeated notes
// held to each other now and then and some notes long enough for intermediate stops.
std::string largest_tune() {
    static const int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
    SmfBuilder b(1, kDivision);
    b.track().tempo(0, 500000).endOfTrack();
    for (int part = 0; part < kParts; ++part) {
        b.track().raw({0x00, 0xC0 | part, 19});
        std::uint32_t rest = static_cast<std::uint32_t>(part) * 60;
        for (int k = 0; k < kNotesAPart; ++k) {
            const int step = k % 11 == 4 ? k - 1 : k; // the note held before, played again
            const int degree = 4 * part + (step * 3 + part) % 9; // degrees 0 to 20 of the scale
            const int note = 48 + 12 * (degree / 7) + kMajor[degree % 7];
            const bool legato = k % 11 == 3 || k % 11 == 4;
            const std::uint32_t length = k % 5 == 0 ? 400 : legato ? 240 : 120;
            b.noteOn(rest, part + 1, note, 90).noteOff(length, part + 1, note);
            rest = legato ? 0 : 120;
        }
        b.endOfTrack();
    }
    return b.bytes();
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Median and best of kRuns runs, in ms.
struct Timing {
    double median = 0, best = 0;
};
Timing time_runs(const std::function<void()>& once) {
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        once();
        ms.push_back(ms_since(start));
    }
    std::sort(ms.begin(), ms.end());
    return {ms[kRuns / 2], ms.front()};
}

void print(const char* what, const Timing& t, const char* goal = "") {
    std::printf("%-58s median %8.2f ms, best %8.2f ms%s\n", what, t.median, t.best, goal);
}

} // namespace

int main() {
    const fs::path dir =
        fs::temp_directory_path() / ("grivo-bench-son-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string midi = (dir / "grand.mid").string();
    std::ofstream(midi, std::ios::binary) << largest_tune();

    std::ostringstream text;
    const ReadStatus read = lecture_midi_into(midi, text);
    const std::string listing = text.str();
    const ConversionSettings settings = default_conversion_settings();
    const auto convert = [&](const ConversionChoices& choix) {
        ConversionInput in;
        in.settings = settings;
        in.fichier_midi = midi;
        in.code_lecture = read.code_lecture;
        in.pistes = read.pistes;
        in.choix = choix;
        std::istringstream l(listing);
        return conversion(in, l);
    };
    const ConversionResult plan = convert({});
    if (!read.ok() || plan.status != PlanStatus::Ok) {
        std::fprintf(stderr, "book_sound: %s%s\n", read.message_lecture.c_str(),
                     plan.message.c_str());
        return 1;
    }
    std::istringstream l0(listing);
    const ListingContents contents = contenu_du_listing(l0, read.pistes);
    std::printf("largest book: %zu entries, %zu notes in %zu parts\n", plan.punch_list.size(),
                contents.notes.size(), contents.parts.size());

    std::vector<TranspositionFit> rows;
    print("table of 49 transpositions, from the listing's notes", time_runs([&] {
              rows =
                  table_des_transpositions(base_des_transpositions(contents.notes, settings, '.'));
          }),
          "   (goal < 1000 ms)");
    print("the same from the MIDI file (reader, listing, table)", time_runs([&] {
              std::ostringstream t;
              const ReadStatus r = lecture_midi_into(midi, t);
              std::istringstream in(t.str());
              const ListingContents c = contenu_du_listing(in, r.pistes);
              rows = table_des_transpositions(base_des_transpositions(c.notes, settings, '.'));
          }),
          "   (goal < 1000 ms)");
    std::printf("  best: %+d (%d outside the scale, %d merged); worst: %+d (%d, %d)\n",
                rows.front().transposition, rows.front().hors_gamme, rows.front().fusionnees,
                rows.back().transposition, rows.back().hors_gamme, rows.back().fusionnees);
    print("for comparison, 49 whole conversions", time_runs([&] {
              for (int t = -24; t <= 24; ++t)
                  convert({t, std::nullopt});
          }));

    const BookSettings book = book_settings_from(
        [](std::string_view name) { return config::default_field_text(name); }, plan.duree_pas_ms);
    BookGeometry g;
    print("book geometry (made once by the book view)",
          time_runs([&] { g = book_geometry(plan.punch_list, book); }));
    std::vector<SoundNote> notes;
    const Timing notes_t = time_runs([&] { notes = notes_du_carton(g, ReglagesLecture{}); });
    print("book's notes from the geometry", notes_t);
    std::printf("  %zu notes sound, %.1f s of music\n", notes.size(),
                notes.empty() ? 0.0 : static_cast<double>(notes.back().end_ms) / 1000);

    std::string why;
    std::unique_ptr<sound::Synthesizer> y;
    const auto start = Clock::now();
    y = sound::Synthesizer::ouvrir({}, why);
    const double first_open = ms_since(start);
    if (!y) {
        std::fprintf(stderr, "book_sound: %s\n", why.c_str());
        return 1;
    }
    std::printf("%-58s %8.2f ms\n", "first synthesiser (FluidSynth loaded, SoundFont read)",
                first_open);
    const Timing open_t = time_runs([&] { y = sound::Synthesizer::ouvrir({}, why); });
    print("a synthesiser opened again", open_t);
    std::vector<std::int16_t> buffer(2 * 441);
    const Timing play_t = time_runs([&] {
        y->jouer(notes, notes.size() > 2 ? notes[notes.size() / 2].start_ms : 0);
        y->rendre(buffer.data(), 441);
    });
    print("notes given from the middle, first 10 ms rendered", play_t);
    std::printf("%-58s %8.2f ms   (goal < 200 ms)\n", "click to first sound, first time",
                notes_t.median + first_open + play_t.median);
    std::printf("%-58s %8.2f ms   (goal < 200 ms)\n", "click to first sound, synthesiser kept open",
                notes_t.median + play_t.median);

    // A player must render faster than the music plays.
    std::vector<std::int16_t> minute(2 * 44100 * 60);
    y->jouer(notes, notes.size() > 2 ? notes[notes.size() / 2].start_ms : 0);
    const auto render = Clock::now();
    y->rendre(minute.data(), 44100 * 60);
    const double minute_ms = ms_since(render);
    std::printf("%-58s %8.2f ms   (%.0f times faster than it plays)\n",
                "one minute of the book rendered", minute_ms, 60000 / minute_ms);

    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
