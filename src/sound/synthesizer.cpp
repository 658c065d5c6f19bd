/*
 * Turns timed notes into stereo samples through a FluidSynth library that is opened at run time,
 * once for the process. A synthesiser is built by ouvrir, given its notes by jouer, which turns
 * them into on and off events sorted by frame, and then read by rendre, which applies the events
 * that are due and computes sound up to the next one. ecrire_wav drives that same path offline
 * into a file. The log is the state all synthesisers share and has its own mutex; a synthesiser
 * has none, so a caller using one from several threads must lock around it.
 */
#include "synthesizer.h"

#include "app/files.h"
#include "score/tracks_and_channels.h"

#include "fluidsynth_api.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <tuple>

namespace grivo::sound {

namespace {

// What FluidSynth said, the latest ones. Never destroyed: a player's thread may still be opening
// an output (and logging) when the program ends.
struct Log {
    std::mutex mutex;
    std::vector<std::string> lines;
};
Log& log() {
    static Log* const kept = new Log;
    return *kept;
}
constexpr std::size_t kLogLinesKept = 200;

void keep_log(int level, const char* message, void*) {
    // In the order of FluidSynth's level numbers, panic being 0; a level outside the table is
    // logged as "?".
    static const char* const kLevels[] = {"panic", "error", "warning", "info", "debug"};
    const char* kind = level >= 0 && level < 5 ? kLevels[level] : "?";
    detail::keep_line(std::string(kind) + ": " + (message ? message : ""));
}

// What libasound says of its errors (a device it cannot find, a configuration it cannot read),
// which it would otherwise print on standard error.
void keep_alsa(const char* file, int line, const char* function, int, const char* fmt, ...) {
    // A message longer than 511 characters is cut, never written past the buffer.
    char text[512] = {};
    std::va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    detail::keep_line(std::string("alsa: ") + (file ? file : "") + ":" + std::to_string(line) +
                      " " + (function ? function : "") + ": " + text);
}
using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);

// The function type is deduced from the destination, so the cast matches the type declared there.
// A missing symbol leaves `f` null.
template <typename F> bool find(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(library, name));
    return f != nullptr;
}

} // namespace

namespace detail {

void keep_line(const std::string& line) {
    Log& l = log();
    const std::lock_guard<std::mutex> lock(l.mutex);
    if (l.lines.size() >= kLogLinesKept) l.lines.erase(l.lines.begin());
    l.lines.push_back(line);
}

const Api* fluidsynth(std::string& why) {
    static std::string failure;
    // The initialiser runs once, even when several threads make the first call together. A failure
    // is remembered too: later calls give the same text without another try. `why` is left alone
    // on success.
    static const Api* loaded = []() -> const Api* {
        void* library = dlopen(GRIVO_FLUIDSYNTH_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            failure = "Son indisponible : bibliothèque FluidSynth " GRIVO_FLUIDSYNTH_SONAME
                      " introuvable (paquet libfluidsynth3)";
            return nullptr;
        }
        // Static because its address is returned. It is handed out only when each lookup
        // succeeded, so callers need not test single pointers.
        static Api a;
        const bool all = find(library, "new_fluid_settings", a.new_settings) &&
                         find(library, "delete_fluid_settings", a.delete_settings) &&
                         find(library, "fluid_settings_setnum", a.setnum) &&
                         find(library, "fluid_settings_setint", a.setint) &&
                         find(library, "fluid_settings_setstr", a.setstr) &&
                         find(library, "new_fluid_synth", a.new_synth) &&
                         find(library, "delete_fluid_synth", a.delete_synth) &&
                         find(library, "fluid_synth_sfload", a.sfload) &&
                         find(library, "fluid_synth_program_change", a.program_change) &&
                         find(library, "fluid_synth_noteon", a.noteon) &&
                         find(library, "fluid_synth_noteoff", a.noteoff) &&
                         find(library, "fluid_synth_all_sounds_off", a.all_sounds_off) &&
                         find(library, "fluid_synth_write_float", a.write_float) &&
                         find(library, "fluid_set_log_function", a.set_log_function) &&
                         find(library, "new_fluid_audio_driver2", a.new_audio_driver2) &&
                         find(library, "delete_fluid_audio_driver", a.delete_audio_driver);
        if (!all) {
            failure =
                "Son indisponible : bibliothèque FluidSynth " GRIVO_FLUIDSYNTH_SONAME " incomplète";
            return nullptr;
        }
        // Done before the table is returned, so what is logged while the first settings and
        // synthesiser are created is already kept.
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
            a.set_log_function(level, keep_log, nullptr);
        // The ALSA library is one FluidSynth links: found through its handle.
        int (*set_alsa)(AlsaHandler) = nullptr;
        // Optional: without this symbol the library still counts as loaded.
        if (find(library, "snd_lib_error_set_handler", set_alsa)) set_alsa(keep_alsa);
        return &a;
    }();
    if (loaded == nullptr) why = failure;
    return loaded;
}

} // namespace detail

namespace {

using detail::Api;
using detail::fluidsynth;

fluid_settings_t* as_settings(void* p) {
    return static_cast<fluid_settings_t*>(p);
}
fluid_synth_t* as_synth(void* p) {
    return static_cast<fluid_synth_t*>(p);
}

// A SoundFont 2 file begins "RIFF", its length, "sfbk". Anything else is refused before FluidSynth
// sees it: its DLS reader would then print warnings of its own on standard error.
bool soundfont_header(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    in.read(head, sizeof head);
    // A file that cannot be opened or holds fewer than 12 bytes gives a short count and is
    // refused. The length in bytes 4 to 7 is not checked.
    return in.gcount() == sizeof head && std::memcmp(head, "RIFF", 4) == 0 &&
           std::memcmp(head + 8, "sfbk", 4) == 0;
}

std::int16_t sample(float x) {
    // Clamped before scaling: 1.2 would give 39320, beyond 16 bits. The scale is the same on both
    // sides, so 1.0 gives 32767 and -1.0 gives -32767.
    const float clamped = std::clamp(x, -1.0f, 1.0f);
    return static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
}

constexpr int kPiece = 4096; // frames rendered at a time
constexpr double kGain = 0.5;

} // namespace

std::unique_ptr<Synthesizer> Synthesizer::ouvrir(const SynthSettings& s, std::string& why) {
    const Api* api = fluidsynth(why);
    if (api == nullptr) return nullptr;
    // With an error code the test does not throw; a path that cannot be examined counts as not
    // found.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(s.soundfont, ec)) {
        why = "Son indisponible : SoundFont introuvable : " + s.soundfont +
              " (paquet timgm6mb-soundfont)";
        return nullptr;
    }
    if (!soundfont_header(s.soundfont)) {
        why = "Son indisponible : SoundFont illisible : " + s.soundfont;
        return nullptr;
    }
    // Owned from here on, so each early return below frees through the destructor whatever was
    // created so far.
    std::unique_ptr<Synthesizer> y(new Synthesizer);
    y->frequence_ = s.frequence;
    // Kept exactly as given, not clamped: a programme of 130 plays as 127, yet reglages() still
    // equals the caller's settings and the player can reuse this synthesiser.
    y->settings_given_ = s;
    y->settings_ = api->new_settings();
    if (y->settings_ == nullptr) {
        why = "Son indisponible : FluidSynth n'a pas pu démarrer";
        return nullptr;
    }
    fluid_settings_t* settings = as_settings(y->settings_);
    api->setnum(settings, "synth.sample-rate", s.frequence);
    // The sound of the cardboard alone: no reverberation or chorus over the silences.
    api->setint(settings, "synth.reverb.active", 0);
    api->setint(settings, "synth.chorus.active", 0);
    api->setint(settings, "synth.cpu-cores", 1);
    // Louder than FluidSynth's 0.2, which leaves a chord of six organ notes at -20 dB (at 0.5
    // near -12 dB).
    api->setnum(settings, "synth.gain", kGain);
    y->synth_ = api->new_synth(settings);
    if (y->synth_ == nullptr) {
        why = "Son indisponible : FluidSynth n'a pas pu démarrer";
        return nullptr;
    }
    if (api->sfload(as_synth(y->synth_), s.soundfont.c_str(), 1) == FLUID_FAILED) {
        why = "Son indisponible : SoundFont illisible : " + s.soundfont;
        return nullptr;
    }
    // Channels count from 1 here and from 0 in FluidSynth, so 16 becomes 15. This comes after the
    // SoundFont is loaded, since the program is looked up in it. The percussion channel keeps its
    // drum kit.
    for (int c = 1; c <= 16; ++c)
        if (c != score::kPercussionChannel)
            api->program_change(as_synth(y->synth_), c - 1, std::clamp(s.programme, 0, 127));
    return y;
}

Synthesizer::~Synthesizer() {
    std::string ignored;
    const Api* api = fluidsynth(ignored);
    if (api == nullptr) return;
    // The synthesiser goes before the settings it was created from. Either may be null after a
    // failed ouvrir.
    if (synth_ != nullptr) api->delete_synth(as_synth(synth_));
    if (settings_ != nullptr) api->delete_settings(as_settings(settings_));
}

void Synthesizer::jouer(const std::vector<score::SoundNote>& notes, long long from_ms) {
    std::string ignored;
    // Channel -1 means all of them, and the sounds are cut without their release. The library is
    // loaded by now, as ouvrir is the only way to get an object.
    fluidsynth(ignored)->all_sounds_off(as_synth(synth_), -1);
    from_ms_ = from_ms;
    frame_ = 0;
    next_ = 0;
    events_.clear();
    const auto frame_of = [this](long long ms) {
        // Rounded to the nearest frame: at 44100, 5 ms after the start is 220.5 frames and gives
        // 221. Times before the start give frame 0.
        return (std::max(0LL, ms - from_ms_) * frequence_ + 500) / 1000;
    };
    for (const score::SoundNote& n : notes) {
        if (n.end_ms <= from_ms) continue;
        const int channel = std::clamp(n.channel, 1, 16) - 1;
        events_.push_back({frame_of(n.start_ms), true, channel, n.note, n.velocity});
        events_.push_back({frame_of(n.end_ms), false, channel, n.note, 0});
    }
    // At one frame the ends first: a note played again right after itself starts anew.
    std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
        return std::tie(a.frame, a.on) < std::tie(b.frame, b.on);
    });
}

void Synthesizer::apply(const Event& e) {
    std::string ignored;
    const Api* api = fluidsynth(ignored);
    if (e.on)
        api->noteon(as_synth(synth_), e.channel, e.note, e.velocity);
    else
        api->noteoff(as_synth(synth_), e.channel, e.note);
}

void Synthesizer::rendre(float* left, float* right, int frames) {
    std::string ignored;
    const Api* api = fluidsynth(ignored);
    while (frames > 0) {
        // Applies everything due, so the next event lies strictly ahead and the piece below has at
        // least one frame. With events at frames 0 and 441, a call for 1000 frames renders 441,
        // applies the second event, then renders 559. An event falling exactly on the end of a
        // call waits for the next call, and fini() with it.
        while (next_ < events_.size() && events_[next_].frame <= frame_)
            apply(events_[next_++]);
        long long stop = frame_ + std::min(frames, kPiece);
        if (next_ < events_.size()) stop = std::min(stop, events_[next_].frame);
        const int n = static_cast<int>(stop - frame_);
        api->write_float(as_synth(synth_), n, left, 0, 1, right, 0, 1);
        left += n;
        right += n;
        frames -= n;
        frame_ += n;
    }
}

void Synthesizer::rendre(std::int16_t* out, int frames) {
    while (frames > 0) {
        const int n = std::min(frames, kPiece);
        // Working by pieces keeps these buffers at 4096 samples or fewer, however many frames are
        // asked for.
        left_.resize(static_cast<std::size_t>(n));
        right_.resize(static_cast<std::size_t>(n));
        rendre(left_.data(), right_.data(), n);
        for (int i = 0; i < n; ++i) {
            *out++ = sample(left_[static_cast<std::size_t>(i)]);
            *out++ = sample(right_[static_cast<std::size_t>(i)]);
        }
        frames -= n;
    }
}

long long Synthesizer::position_ms() const {
    // Computed from the total count, so rounding does not add up: from 2000 ms, 22050 frames at
    // 44100 give 2500.
    return from_ms_ + frame_ * 1000 / frequence_;
}

std::vector<std::string> Synthesizer::messages() {
    Log& l = log();
    const std::lock_guard<std::mutex> lock(l.mutex);
    // Copied while the lock is held, so the caller can read the lines while other threads go on
    // logging.
    return l.lines;
}

FichierWav ecrire_wav(const std::vector<score::SoundNote>& notes, const SynthSettings& settings,
                      const std::string& path, int tail_ms) {
    FichierWav r;
    std::unique_ptr<Synthesizer> y = Synthesizer::ouvrir(settings, r.message);
    if (!y) {
        r.unavailable = true;
        return r;
    }
    long long end_ms = 0;
    for (const score::SoundNote& n : notes)
        end_ms = std::max(end_ms, n.end_ms);
    // Rounded up so the tail is not cut short: 1 ms at 44100 is 44.1 frames and gives 45. Without
    // notes the file holds the tail alone.
    r.frames = ((end_ms + tail_ms) * settings.frequence + 999) / 1000;
    y->jouer(notes, 0);
    const bool written = write_file_atomically_by_pieces(path, [&](const PieceWriter& write) {
        // The header can go first because the frame count is already known. Each turn writes what
        // the turn before prepared, so the header leaves on the first turn and the last samples by
        // the final write. A failed write ends the rendering at once.
        std::string bytes = score::entete_wav(r.frames, 2, settings.frequence);
        std::vector<std::int16_t> piece(2 * kPiece);
        for (long long done = 0; done < r.frames;) {
            if (!write(bytes.data(), bytes.size())) return false;
            bytes.clear();
            // The last piece may be shorter: 110250 frames make 26 full pieces and one of 3754.
            const int n = static_cast<int>(std::min<long long>(kPiece, r.frames - done));
            y->rendre(piece.data(), n);
            score::echantillons_wav(piece.data(), 2 * static_cast<std::size_t>(n), bytes);
            done += n;
        }
        return write(bytes.data(), bytes.size());
    });
    // `frames` stays set after a failed write, so `ok` is what tells success.
    if (!written) {
        r.message = "Impossible d'écrire le fichier " + path;
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace grivo::sound
