#pragma once
// Reading of a Standard MIDI File into the event listing midid.dat (one text record a line).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace grivo::score {

// Status of a read (code_lecture). Numbers 1 to 7 are those of the reading faults; 8 and 9 are
// this program's own.
enum class ReadCode : std::int16_t {
    Ok = 0,
    UnexpectedEof = 1,       // a byte is needed beyond the end of the file
    BadDeltaTime = 2,        // the fourth byte of a delta time has its top bit set
    RunningStatusError = 3,  // a data byte where a status is due, after no channel status
    CannotOpen = 4,          // the MIDI file is missing, a folder, a FIFO, a device...
    NoMThd = 5,              // the file does not begin with "MThd"
    NoMTrk = 6,              // a track chunk does not begin with "MTrk"
    TooManyTempoChanges = 7, // the 999th tempo change
    UnsupportedDivision = 8, // division in SMPTE frames, or 0
    CannotWriteListing = 9,  // the listing could not be created or written
};

// "5 (NoMThd)": the number and the name, for logs and test reports.
std::ostream& operator<<(std::ostream& os, ReadCode code);

// A track of the file as the reader read it: its number (from 0 in a format 1 file, where
// track 0 is the tempo track, from 1 otherwise) and where its records begin in the listing.
struct ListingTrack {
    int number = 0;
    long long offset = 0; // bytes of the listing before the first record of the track
    bool operator==(const ListingTrack&) const = default;
};

struct ReadStatus {
    ReadCode code_lecture = ReadCode::Ok;
    std::string message_lecture; // empty on success
    // The tracks read, in file order (those begun before a failure included): each record of
    // the listing belongs to the last track that begins at or before it.
    std::vector<ListingTrack> pistes = {};
    bool ok() const { return code_lecture == ReadCode::Ok; }
};

// Progress of the reader: maximum = file length + 101, then after each block value = bytes read
// so far + 1. Either callback may be empty.
struct ReaderProgress {
    std::function<void(long long)> setMaximum;
    std::function<void(long long)> setValue;
};

// Reads the MIDI file `fichier_midi` and writes the listing to `chemin_midid` (replaced).
// A MIDI file that cannot be opened, or is no regular file: CannotOpen, message
// "Impossible d'ouvrir le fichier Midi " + path (and why, when it is there but refused), the
// listing still created empty. A listing that cannot be created or written: CannotWriteListing,
// "Impossible de créer le fichier " or "Impossible d'écrire le fichier " + path.
ReadStatus lecture_midi(const std::string& fichier_midi, const std::string& chemin_midid,
                        const ReaderProgress& progress = {});

// The same reading with the listing written to `out` as it is made (nothing of it is held).
// Once `out` fails the reading stops: CannotWriteListing, "Impossible d'écrire le listing des
// évènements".
ReadStatus lecture_midi_into(const std::string& fichier_midi, std::ostream& out,
                             const ReaderProgress& progress = {});

// Same reading on any byte source; `path_for_head` is the path written in the HEAD record (its
// CR and LF written as blanks). `read(buf, n)` returns how many bytes it gave (0 at end);
// `total_size` is the length of the source, used for the progress maximum. The listing goes to
// `out`; once `out` fails the reading stops with CannotWriteListing.
ReadStatus lecture_midi_stream(const std::function<std::size_t(char*, std::size_t)>& read,
                               long long total_size, const std::string& path_for_head,
                               std::ostream& out, const ReaderProgress& progress = {});

} // namespace grivo::score
