/*
 * Turns the chosen parts into one bit mask per track, so that testing a record takes a track
 * lookup and a bit test.
 */
#include "score/conversion_choices.h"

namespace grivo::score {

ChoiceFilter::ChoiceFilter(const std::optional<std::vector<TrackChannel>>& chosen,
                           const std::vector<ListingTrack>& pistes)
    : all_(!chosen), cursor_(pistes), channels_(pistes.size(), 0) {
    if (all_) return;
    for (const TrackChannel& c : *chosen) {
        if (c.channel < 1 || c.channel > 16) continue;
        // Entries of pistes sharing a number all get the bit; channel 3 sets the value 8.
        for (std::size_t k = 0; k < pistes.size(); ++k)
            if (pistes[k].number == c.track) channels_[k] |= 1u << c.channel;
    }
}

bool ChoiceFilter::takes(long long offset, int channel) {
    if (all_) return true;
    const std::size_t track = cursor_.at(offset);
    if (track == TrackCursor::npos || channel < 1 || channel > 16) return false;
    return (channels_[track] >> channel & 1u) != 0;
}

} // namespace grivo::score
