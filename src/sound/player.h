#pragma once
// The book's sound on the machine's audio output, through FluidSynth's own audio drivers:
// PulseAudio first (a PipeWire desktop's server answers it too), else ALSA's default device.
// The driver's thread pulls its samples from a Synthesizer, so what is heard is what a WAV
// file of the same notes holds.
//
// Nothing here holds its caller: the synthesiser and the output are opened on a thread of their
// own (an ALSA device in use by another program makes its open wait), and the caller reads the
// state when it likes. Where no output can be opened (no audio server, no sound card) the state
// says so with a French message; nothing is printed.

#include "synthesizer.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace grivo::sound {

// The drivers tried, in this order.
inline constexpr const char* kPilotesAudio[] = {"pulseaudio", "alsa"};

class Player {
public:
    enum class Etat {
        Arrete,    // nothing plays
        Ouverture, // the synthesiser or the output is being opened
        Joue,      // samples go to the output
        Fini,      // every note has ended and its release died away: the output can be closed
        Echec,     // no sound: message() tells why
    };

    Player();
    ~Player(); // stops
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Plays `notes` from `from_ms` of the piece on. Returns at once. While the output is open
    // the new notes take over at once; the synthesiser is kept from one play to the next while
    // its settings stay.
    void jouer(std::vector<score::SoundNote> notes, long long from_ms, const SynthSettings& s);
    // Stops and closes the output (its thread is joined here; the synthesiser is kept).
    void arreter();

    Etat etat() const;
    std::string message() const;   // why, in the state Echec
    long long position_ms() const; // time in the piece of the samples handed to the output last
    // When the first samples of this play were handed to the output.
    std::optional<std::chrono::steady_clock::time_point> premier_tampon() const;

    struct Partage; // with the threads

private:
    std::shared_ptr<Partage> p_;
};

} // namespace grivo::sound
