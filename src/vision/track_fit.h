#pragma once
// The tracks placed across a straightened image: the columns of the holes' centres fitted to
// the tracks' places in mm, from the cardboard's edges, one way of seeing the cardboard or the
// other (its face or its back).

#include "vision/cardboard.h"
#include "vision/instrument.h"

#include <vector>

namespace grivo::vision {

// Of the track pitch: a hole farther off its track's axis lies between two tracks.
inline constexpr double kOffAxis = 0.25;

// A track x_mm from the reference edge lies at column a + b x_mm (b negative for the back).
struct TrackFit {
    double a = 0, b = 0;
    double cost = 0; // mean square misfit of the holes and the edges, mm squared
    double x_mm_of(double column) const { return (column - a) / b; }
    double column_of(double x_mm) const { return a + b * x_mm; }
};

// The track whose axis lies nearest x_mm, counted from 0.
int nearest_track(const Instrument& in, double x_mm);

// The fit for one way of seeing the cardboard. Both edges straight: the scale from them,
// refined on the holes by least squares. An edge torn along much of its length: the scale that
// puts the holes nearest their tracks, from the other edge, refined so.
TrackFit fit_tracks(const std::vector<double>& centres, const Instrument& in, const Cardboard& card,
                    bool mirrored);

// The tracks spaced unevenly across, as a camera that looks at the cardboard from one side
// draws them: track X mm from the reference edge at column (a + b X) / (1 + c X), the edges
// where they are found. c is 0 when an edge is torn or the holes are too few to tell.
struct AcrossBend {
    double a = 0, b = 0, c = 0;
};
AcrossBend across_bend(const std::vector<double>& centres, const Instrument& in,
                       const Cardboard& card, bool mirrored);

} // namespace grivo::vision
