// Time of a whole score import: a large MIDI file read into the listing, converted into the
// punch list and given its stops, with the default settings. Compared with midicsv reading the
// same file when that program is on the PATH.

#include "score/conversion.h"
#include "score/midi_reader.h"
#include "score/smf_builder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace grivo::score;

namespace {

// Keep this even: the median is taken as the mean of the two middle times.
constexpr int kRuns = 10;
constexpr int kNoteTracks = 15; // plus the tempo track: 16 tracks
constexpr int kNotes = 11000;
constexpr int kTempos = 500;
constexpr int kDivision = 480;
// The longest note lasts 106 ticks, so each note has ended before the next one starts, whichever
// tracks they are on.
constexpr std::uint32_t kSlot = 240; // ticks between two notes of the piece

// Notes of the piece one after another, dealt to the tracks in turn; seven in eight long enough
// for one intermediate stop, the others a single hole. The tempo swings between two values.
std::string big_tune() {
    SmfBuilder b(1, kDivision);
    b.track();
    // Spreads the changes over the whole piece: 11000 x 240 / 500 = 5280 ticks, one change every
    // 22 notes. The times given to the builder are deltas, so the first is 0 and the others are
    // this gap.
    const std::uint32_t tempo_gap = kNotes * kSlot / kTempos;
    for (int k = 0; k < kTempos; ++k)
        b.tempo(k == 0 ? 0 : tempo_gap, k % 2 ? 520000 : 500000);
    b.endOfTrack();
    for (int t = 0; t < kNoteTracks; ++t) {
        b.track();
        std::uint32_t now = 0;
        // Track t takes notes t, t + 15, t + 30 and so on, whose starts are 3600 ticks apart. A
        // note ends at most 106 ticks after its start, so the unsigned difference at - now cannot
        // wrap below zero.
        for (int k = t; k < kNotes; k += kNoteTracks) {
            const std::uint32_t at = static_cast<std::uint32_t>(k) * kSlot;
            const std::uint32_t length = k % 8 ? 106 : 58;
            // Since 7 and 40 share no factor, the pitch runs through 40 different values, 48 to
            // 87, before repeating: k = 0, 1 and 6 give 48, 55 and 50.
            const int note = 48 + (k * 7) % 40;
            b.noteOn(at - now, t + 1, note, 90).noteOff(length, t + 1, note);
            now = at + length;
        }
        b.endOfTrack();
    }
    return b.bytes();
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Timing {
    double median = 0, best = 0;
};

// A run that returns false ends the series at once and gives a zero median, which callers can test
// as the sign of failure.
Timing time_runs(const std::function<bool()>& once) {
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        if (!once()) return {};
        ms.push_back(ms_since(start));
    }
    std::sort(ms.begin(), ms.end());
    // With ten sorted times this averages the fifth and the sixth, so one slow run does not shift
    // the result.
    return {(ms[kRuns / 2 - 1] + ms[kRuns / 2]) / 2, ms.front()};
}

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // The bound includes dirs.size() so that an empty last entry is tried too; an empty entry
    // gives the bare program name, looked up in the current directory. Without a further colon,
    // find returns npos, which min brings back to the end of the string.
    for (std::size_t from = 0; from <= dirs.size();) {
        const std::size_t to = std::min(dirs.find(':', from), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(from, to - from)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        from = to + 1;
    }
    return false;
}

bool run_midicsv(const std::string& midi) {
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("midicsv", "midicsv", midi.c_str(), "/dev/null", static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit leaves without flushing the stdio buffers copied
        // from the parent, which would print its pending output twice; the status 127 makes the
        // parent return false.
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / ("grivo-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string midi = (folder / "gros.mid").string();
    const std::string listing = (folder / "midid.dat").string();
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the first import reads it.
    std::ofstream(midi, std::ios::binary) << big_tune();

    ConversionInput in;
    in.settings = default_conversion_settings();
    in.fichier_midi = midi;
    std::size_t entries = 0;
    const Timing ours = time_runs([&] {
        // Both stages are repeated in each timed run, the conversion working from the listing
        // named here.
        if (!lecture_midi(midi, listing).ok()) return false;
        const ConversionResult r = conversion_fichier(in, listing);
        entries = r.punch_list.size();
        return r.status == PlanStatus::Ok;
    });
    if (ours.median <= 0) {
        std::fprintf(stderr, "score_import: the import failed\n");
        fs::remove_all(folder);
        return 1;
    }
    std::printf("score_import: %d tracks %d notes %d tempos: median %.1f ms, best %.1f ms, "
                "%.0f notes/s, %zu entries\n",
                kNoteTracks + 1, kNotes, kTempos, ours.median, ours.best,
                std::round(kNotes / (ours.median / 1000) / 1000) * 1000, entries);

    // Besides being timed, these reads leave the listing in place for the conversion stage, which
    // is then timed without reading the MIDI file again.
    const Timing read = time_runs([&] { return lecture_midi(midi, listing).ok(); });
    const Timing convert =
        time_runs([&] { return conversion_fichier(in, listing).status == PlanStatus::Ok; });
    std::printf("score_import: stages median: read %.1f ms, conversion with stops %.1f ms\n",
                read.median, convert.median);

    if (on_path("midicsv")) {
        // This time includes starting a process, which the import does not pay. A ratio below 1
        // means the import was the faster.
        const Timing theirs = time_runs([&] { return run_midicsv(midi); });
        if (theirs.median > 0)
            std::printf("score_import: midicsv median %.1f ms; ratio %.2f\n", theirs.median,
                        ours.median / theirs.median);
    }
    fs::remove_all(folder);
    return 0;
}
