#pragma once
// The holes of one note of the listing along the cardboard, in punch steps: one hole or slot,
// or with bridges a row of single holes on the bridge period ending in a slot. The one place
// that places them: the conversion writes them into the punch list and the transposition table
// reads them.

#include "app/numbers.h"
#include "score/conversion.h"
#include "score/stops.h"

#include <algorithm>
#include <string>

namespace grivo::score {

// Values fixed for a whole conversion, in punch steps.
struct NoteGeometry {
    double p = 0;     // punch length
    double h = 0;     // first punch after the note start: p / 2, halves to even
    double f = 0;     // finger length, added to every note when the finger is on
    double speed = 0; // Val(vitesse) / 1000: mm of cardboard per ms of music
    double pas = 0;   // pas_perfo_mm
    bool bridges = false;
    double P = 0;           // bridge period
    double bridge_from = 0; // shortest note that gets bridges
};

inline bool bridges_asked(const ConversionSettings& s, char separator) {
    double ponty = 0;
    return locale_number(s.PontY, separator, ponty) && ponty != 0;
}

// For settings that refus_conversion accepts.
inline NoteGeometry note_geometry(const ConversionSettings& s, char separator) {
    NoteGeometry g;
    const double pas = val(s.NbpasY) * val(s.PasmotY);
    g.p = longueur_poincon(s.Poincon, pas);
    g.h = round_half_even(g.p / 2);
    g.f = s.finger_on ? val(s.finger_mm) / pas : 0.0;
    g.speed = val(s.vitesse) / 1000;
    g.pas = pas;
    g.bridges = bridges_asked(s, separator);
    g.P = int_floor(g.p + val(s.PontY));
    g.bridge_from = val(s.bridge_threshold) * g.p;
    return g;
}

// Where a note's openings begin and end along the cardboard, in punch steps (not yet rounded),
// and its duration in whole punch steps.
struct NoteSpan {
    double first = 0, last = 0, d = 0;
    bool operator==(const NoteSpan&) const = default;
};

inline NoteSpan note_span(double start_ms, double duration_ms, const NoteGeometry& g) {
    // In the order written, left to right: grouping speed / pas first changes the last bit, and
    // at whole punch steps that moves a hole by one step.
    NoteSpan n;
    const double start = start_ms * g.speed / g.pas;
    n.d = int_floor(duration_ms * g.speed / g.pas);
    n.first = start + g.h;
    n.last = (n.d > g.p ? n.first + n.d - g.p : n.first) + g.f;
    return n;
}

// A position as the punch list writes it: the nearest whole step, halves away from zero.
inline long pas_ecrit(double position) {
    return static_cast<long>(std::clamp(round_half_away(position), -2.0e9, 2.0e9));
}

// Calls hole(position, end) for each hole of a note whose openings span `n`, in order, while it
// returns true; false when it stopped.
template <typename Hole> bool span_holes(const NoteSpan& n, const NoteGeometry& g, Hole hole) {
    const double first = n.first, last = n.last, d = n.d;

    if (!g.bridges || d < g.bridge_from) return hole(first, last);
    double gate = int_floor(first / g.P) * g.P;
    double pos = first;
    while (gate <= last - g.P) {
        if (!hole(pos, pos)) return false;
        gate += g.P;
        pos = gate;
    }
    return hole(pos, last);
}

// The same for a note that starts at `start_ms` and lasts `duration_ms` (the numbers of its
// record).
template <typename Hole>
bool note_holes(double start_ms, double duration_ms, const NoteGeometry& g, Hole hole) {
    return span_holes(note_span(start_ms, duration_ms, g), g, hole);
}

} // namespace grivo::score
