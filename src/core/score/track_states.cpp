/*
 * Copies, resets and encodes the per-track state of a run. States and codes convert both ways,
 * except that "ndef" read back gives Libre.
 */
#include "score/track_states.h"

#include "app/numbers.h"

#include <algorithm>

namespace grivo::score {

std::vector<Track> TrackStates::first(int n) const {
    // The clamp keeps both iterators inside the array: element 0 is skipped, and n = 63 ends
    // exactly at its end.
    n = std::clamp(n, 0, kMaxTracks);
    return {tracks_.begin() + 1, tracks_.begin() + 1 + n};
}

void TrackStates::assign(const std::vector<Track>& tracks) {
    const int n = std::min(static_cast<int>(tracks.size()), kMaxTracks);
    for (int j = 1; j <= n; ++j)
        (*this)[j] = tracks[static_cast<std::size_t>(j - 1)];
}

void reset_tracks(TrackStates& tracks, int n) {
    n = std::clamp(n, 0, kMaxTracks);
    for (int j = 1; j <= n; ++j)
        tracks[j] = Track{TrackState::Libre, {}};
}

bool sounding(TrackState state) {
    return state == TrackState::Tenue || state == TrackState::Derniere;
}

const char* context_code(TrackState state) {
    switch (state) {
    case TrackState::Libre:
        return "15";
    case TrackState::Tenue:
        return "12";
    case TrackState::Derniere:
        return "13";
    case TrackState::Ndef:
        // Leaves the switch, so a value outside the enum gets "ndef" too.
        break;
    }
    return "ndef";
}

bool is_context_code(std::string_view text) {
    return text == "15" || text == "12" || text == "13" || text == "ndef";
}

TrackState state_from_code(std::string_view code) {
    if (code == "12") return TrackState::Tenue;
    if (code == "13") return TrackState::Derniere;
    return TrackState::Libre;
}

int track_count(std::string_view NBTouches) {
    const double n = int_floor(val(NBTouches));
    // Negated so that a NaN gives 0 as well; the cap is compared as a double, before a cast that a
    // huge number would overflow.
    if (!(n > 0)) return 0;
    return n > kMaxTracks ? kMaxTracks : static_cast<int>(n);
}

} // namespace grivo::score
