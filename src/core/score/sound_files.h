#pragma once
// The sound of a book as files: a Standard MIDI File of its notes, for any player or notation
// program, and a WAV file of rendered samples.

#include "score/book_sound.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace grivo::score {

// The General MIDI program (0..127) of the sound when none is chosen: "Church Organ".
inline constexpr int kProgrammeParDefaut = 19;

// A format 0 file, 1000 ticks a quarter note at 1,000,000 µs a quarter note, so one tick is one
// millisecond: the program on every channel the notes use but the percussion one, then each
// note from its start to its end (at one time, the ends before the starts).
std::string fichier_midi_des_notes(const std::vector<SoundNote>& notes, int programme);

// The header of a RIFF WAVE file of `frames` frames of 16-bit PCM samples, `channels`
// interleaved, at `sample_rate` Hz: the samples follow it, little-endian.
std::string entete_wav(long long frames, int channels, int sample_rate);
// Samples as the WAV file holds them, appended to `out`.
void echantillons_wav(const std::int16_t* samples, std::size_t count, std::string& out);

} // namespace grivo::score
