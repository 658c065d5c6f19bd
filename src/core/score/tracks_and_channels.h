#pragma once
// The parts of a MIDI file as its listing shows them: every track and channel that holds notes,
// with its name, instrument, note count and range (the list a book maker chooses from), and the
// notes of the listing with the part each belongs to.

#include "score/conversion_choices.h"
#include "score/midi_reader.h"

#include <array>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grivo::score {

inline constexpr int kPercussionChannel = 10; // the drums in General MIDI

// One "NOTE" record of the listing.
struct ListedNote {
    double start_ms = 0;    // columns 5 to 12, read as the conversion reads them
    double duration_ms = 0; // columns 33 to 37
    int note = 0;           // 0..127
    int velocity = 0;
    TrackChannel part; // its track (-1 when the record lies in no known track) and channel
    // The note field as it is written (columns 27 to 31, blanks where a cut record ends): the
    // text the punch list writes for a note no choice moved.
    std::array<char, 5> texte{' ', ' ', ' ', ' ', ' '};
};

// One line of the list of tracks and channels.
struct PartSummary {
    TrackChannel part;
    std::string name;        // the first track name (TNAM) of the track, bytes as in the file
    std::string instrument;  // the first instrument name (INST) of the track, likewise
    int program = -1;        // the channel's first program change (0..127) in the track, else in
                             // the whole file; -1 when there is none
    bool percussion = false; // channel 10
    int notes = 0;
    int lowest = 0, highest = 0; // note numbers
    bool operator==(const PartSummary&) const = default;
};

// A tempo change of the listing ("TEMP"): from `temps_ms` of the piece, `tempo` µs a quarter
// note.
struct TempoChange {
    double temps_ms = 0;
    double tempo = 0;
};

// The text event that opens a book file (score/book_file.h): the file is a book, not a tune.
inline constexpr std::string_view kTexteDuLivre = "Carton de Grivo pour l'instrument ";

struct ListingContents {
    std::vector<ListedNote> notes;   // in listing order
    std::vector<PartSummary> parts;  // by track, then channel; only parts that hold notes
    bool head_seen = false;          // the listing has its HEAD record (the reader reached the end)
    std::vector<TempoChange> tempos; // in listing order
    bool livre = false;              // its first text event is a book file's
};

// Reads a listing written by a read whose tracks are `pistes` (ReadStatus::pistes).
ListingContents contenu_du_listing(std::istream& listing, const std::vector<ListingTrack>& pistes);

// The notes of the chosen parts (all of them when `chosen` is nullopt), in their order.
std::vector<ListedNote> notes_choisies(const std::vector<ListedNote>& notes,
                                       const std::optional<std::vector<TrackChannel>>& chosen);

// Whether a part is among those chosen.
bool partie_choisie(const TrackChannel& part,
                    const std::optional<std::vector<TrackChannel>>& chosen);

// The parts `chosen` names that `parts` (a file's) holds, in the file's order: what a choice made
// for a file, or remembered for it, takes of the file as it is now. nullopt (every part) when
// `chosen` is nullopt, names every part of the file, or names none of them.
std::optional<std::vector<TrackChannel>>
parties_applicables(const std::optional<std::vector<TrackChannel>>& chosen,
                    const std::vector<PartSummary>& parts);

// A list of parts as the choices are kept in files: "TRACK:CHANNEL" comma-separated ("1:1,2:10").
std::string texte_des_parties(const std::vector<TrackChannel>& parts);
// That text read back; false when it is no such list (every item needs its track and channel).
bool parties_du_texte(std::string_view text, std::vector<TrackChannel>& out);

// Parts named as on the command line: "3" every channel of track 3, "3:10" channel 10 of track
// 3, ":10" channel 10 of every track.
struct PartPattern {
    std::optional<int> track, channel;
    std::string text; // as written
};
// The patterns of a comma-separated list ("1,3:2,:10"); false when one of them is none (or the
// list is empty).
bool motifs_de_parties(std::string_view list, std::vector<PartPattern>& out);
bool motif_couvre(const PartPattern& pattern, const TrackChannel& part);

} // namespace grivo::score
