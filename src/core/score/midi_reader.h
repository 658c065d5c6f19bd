#pragma once
// Reading of a Standard MIDI File into the event listing midid.dat (one text record a line).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace grivo::score {

struct ReadStatus {
    std::int16_t code_lecture = 0; // 0 success; 1,2,3,5,6,7 reading faults; 8 = division not
                                   // in ticks (SMPTE) or 0; 4, 9 files
    std::string message_lecture;   // empty on success
};

// Progress of the reader: maximum = file length + 101, then after each block value = bytes read
// so far + 1. Either callback may be empty.
struct ReaderProgress {
    std::function<void(long long)> setMaximum;
    std::function<void(long long)> setValue;
};

// Reads the MIDI file `fichier_midi` and writes the listing to `chemin_midid` (replaced).
// A MIDI file that cannot be opened: code 4, message "Impossible d'ouvrir le fichier Midi " +
// path, the listing still created empty. A listing that cannot be created: code 9, message
// "Impossible de créer le fichier " + path.
ReadStatus lecture_midi(const std::string& fichier_midi, const std::string& chemin_midid,
                        const ReaderProgress& progress = {});

// Same reading on any byte source; `path_for_head` is the text written in the HEAD record.
// `read(buf, n)` returns how many bytes it gave (0 at end); `total_size` is the length of the
// source, used for the progress maximum. The listing goes to `out`.
ReadStatus lecture_midi_stream(const std::function<std::size_t(char*, std::size_t)>& read,
                               long long total_size, const std::string& path_for_head,
                               std::ostream& out, const ReaderProgress& progress = {});

} // namespace grivo::score
