#pragma once
// X position of every track, in X motor steps from the cardboard edge, from the talon, the row
// pitch and the head travel per step; and the millimetre displays of the axis panel.

#include <string>
#include <vector>

namespace grivo::config {

struct TrackGeometryInput {
    std::string nbTouches; // NBTouches
    std::string talon;     // Text12, mm
    std::string pas;       // Text13, mm
    std::string pasMoteur; // Text11, mm per X motor step
    bool inverse = false;  // Check6
};

struct TrackPosition {
    int track;        // Position(track)
    std::string text; // plain whole number
};

struct TrackGeometryResult {
    bool ok = true;
    std::string message;                  // French refusal text when !ok
    std::vector<TrackPosition> positions; // in write order
};

// Tracks 1..Int(NBTouches); in reverse order track k's value goes to Position(n + 1 - k).
// NBTouches of 0 or less: ok and nothing to write. Refused, nothing to write: more than 63
// tracks, or a step length (Text11) of 0.
TrackGeometryResult calculer_positions(const TrackGeometryInput& in);

// Label1(0): Text2 steps × 0.23 mm; Label1(1): Text4 steps × pas_perfo_mm. Both written with a
// leading blank when not negative.
std::string affichage_mm_x(const std::string& text2);
std::string affichage_mm_y(const std::string& text4, double pas_perfo_mm);

} // namespace grivo::config
