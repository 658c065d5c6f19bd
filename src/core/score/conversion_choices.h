#pragma once
// What a book maker chooses before cutting, beside the instrument's settings: the tracks and
// channels of the MIDI file the conversion takes, and the transposition of every note. The
// default choices are the conversion without them: every track and channel, no transposition.

#include "score/listing_lines.h"
#include "score/midi_reader.h"

#include <compare>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace grivo::score {

// One part of a MIDI file: a track (numbered as ListingTrack numbers them) and a channel
// (1 to 16) that its notes use.
struct TrackChannel {
    int track = 0;
    int channel = 0;
    auto operator<=>(const TrackChannel&) const = default;
};

struct ConversionChoices {
    int transposition = 0; // semitones added to every note number
    // The parts taken; nullopt: every one (a file's parts all listed take every note too).
    std::optional<std::vector<TrackChannel>> chosen;
    bool operator==(const ConversionChoices&) const = default;
};

// Whether a "NOTE" record is taken, record by record in listing order.
class ChoiceFilter {
public:
    // `pistes`: the tracks of the read that wrote the listing (ReadStatus::pistes).
    ChoiceFilter(const std::optional<std::vector<TrackChannel>>& chosen,
                 const std::vector<ListingTrack>& pistes);
    bool takes_all() const { return all_; }
    // The record at `offset` in the listing, of this channel; offsets never go back.
    bool takes(long long offset, int channel);

private:
    bool all_ = true;
    TrackCursor cursor_;
    std::vector<unsigned> channels_; // per track of pistes: bit c for channel c taken
};

} // namespace grivo::score
