#pragma once
// The sound of notes through FluidSynth and a General MIDI SoundFont: rendered offline into
// samples (a WAV file), or piece by piece from any time of the piece for a player that asks for
// the next samples.
//
// FluidSynth is loaded when a synthesiser is first opened. No audio driver of FluidSynth is
// started: it only computes samples, so nothing here needs an audio device. What FluidSynth says
// (its log) is kept as the synthesiser's messages, never written to the terminal.

#include "score/book_sound.h"
#include "score/sound_files.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace grivo::sound {

// Debian's General MIDI SoundFont (package timgm6mb-soundfont).
inline constexpr const char* kSoundFontDebian = "/usr/share/sounds/sf2/TimGM6mb.sf2";
inline constexpr int kFrequence = 44100; // samples a second

struct SynthSettings {
    std::string soundfont = kSoundFontDebian;
    int programme = score::kProgrammeParDefaut; // General MIDI program 0..127, channel 10 aside
    int frequence = kFrequence;
    bool operator==(const SynthSettings&) const = default;
};

class Synthesizer {
public:
    // A synthesiser with the SoundFont loaded and the program set; nothing, with why in French,
    // when FluidSynth or the SoundFont cannot be loaded.
    static std::unique_ptr<Synthesizer> ouvrir(const SynthSettings& settings, std::string& why);
    ~Synthesizer();
    Synthesizer(const Synthesizer&) = delete;
    Synthesizer& operator=(const Synthesizer&) = delete;

    // Plays `notes` from `from_ms` of the piece on, the first sample rendered being that time;
    // a note already sounding then starts at once. Whatever was sounding stops.
    void jouer(const std::vector<score::SoundNote>& notes, long long from_ms);
    // The next `frames` stereo frames, left and right interleaved (2 x frames samples).
    void rendre(std::int16_t* out, int frames);
    // The same as FluidSynth computes them, left and right apart (an audio output's buffers).
    void rendre(float* left, float* right, int frames);
    // Time in the piece of the next frame.
    long long position_ms() const;
    // Every note given has ended (their release may still sound).
    bool fini() const { return next_ == events_.size(); }
    // The settings it was opened with.
    const SynthSettings& reglages() const { return settings_given_; }
    int frequence() const { return frequence_; }

    // What FluidSynth said since it was loaded.
    static std::vector<std::string> messages();

private:
    struct Event {
        long long frame = 0; // from the first frame rendered
        bool on = false;
        int channel = 0, note = 0, velocity = 0;
    };
    Synthesizer() = default;
    void apply(const Event& e);

    SynthSettings settings_given_;
    void* settings_ = nullptr;
    void* synth_ = nullptr;
    int frequence_ = kFrequence;
    long long from_ms_ = 0;
    long long frame_ = 0; // frames rendered since jouer
    std::vector<Event> events_;
    std::size_t next_ = 0;
    std::vector<float> left_, right_;
};

// The notes rendered offline from 0 ms to `tail_ms` after the last one ends, written as a
// 16-bit stereo WAV file through a temporary file renamed over `path`. Why not in French.
struct FichierWav {
    bool ok = false;
    bool unavailable = false; // no sound can be made here (FluidSynth or the SoundFont)
    std::string message;
    long long frames = 0;
};
FichierWav ecrire_wav(const std::vector<score::SoundNote>& notes, const SynthSettings& settings,
                      const std::string& path, int tail_ms = 1500);

} // namespace grivo::sound
