#pragma once
// The state of every track during a run (shown as the colour of its box Note(j)), with the end
// step of the note it holds (fin_note, the box's tooltip), and their codes in a context file.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace grivo::score {

// Most tracks an instrument has (Note(1..63)).
inline constexpr int kMaxTracks = 63;

enum class TrackState {
    Libre,    // no hole pending (white)
    Tenue,    // note held: a hole at every punch pass (red)
    Derniere, // one last hole pending, then Libre (magenta)
    Ndef,     // none of the three: a box no run has reset yet
};

struct Track {
    TrackState etat = TrackState::Ndef;
    std::string fin_note; // end step as taken from the punch list (" 0000107"), or empty
    bool operator==(const Track&) const = default;
};

// Tracks 1..63, indexed from 1 like the boxes.
class TrackStates {
public:
    Track& operator[](int j) { return tracks_.at(static_cast<std::size_t>(j)); }
    const Track& operator[](int j) const { return tracks_.at(static_cast<std::size_t>(j)); }

    // Tracks 1..n (n at most 63) in order.
    std::vector<Track> first(int n) const;
    // Track i + 1 := tracks[i], for the tracks given (at most 63).
    void assign(const std::vector<Track>& tracks);

    bool operator==(const TrackStates&) const = default;

private:
    std::array<Track, kMaxTracks + 1> tracks_{}; // element 0 unused
};

// Start of a run that resumes nothing: tracks 1..n Libre with an empty fin_note.
void reset_tracks(TrackStates& tracks, int n);

// Whether a pass punches the track: Tenue or Derniere.
bool sounding(TrackState state);

// Code in a context file: "15" Libre, "12" Tenue, "13" Derniere, "ndef" otherwise.
const char* context_code(TrackState state);
// True for the four codes above.
bool is_context_code(std::string_view text);
// State restored from a code: "15" Libre, "12" Tenue, "13" Derniere, any other text Libre
// (its box turns white).
TrackState state_from_code(std::string_view code);

// Tracks in use: Int(Val(NBTouches)) kept within 0..63.
int track_count(std::string_view NBTouches);

} // namespace grivo::score
