#include "config/track_geometry.h"

#include "app/numbers.h"
#include "config/parameter_fields.h"

#include <cstdio>

namespace grivo::config {

namespace {

constexpr double kMmParPasX = 0.23; // fixed factor of the axis panel's X display

// A whole number computed as a double, written plainly ("590", "-3").
std::string whole_text(double whole) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", whole + 0.0); // + 0.0 turns -0 into 0
    return buf;
}

} // namespace

TrackGeometryResult calculer_positions(const TrackGeometryInput& in) {
    TrackGeometryResult result;
    // The loop runs k = 1, 2, ... while k <= N, so a fractional N counts its whole part only.
    const double count = int_floor(val(in.nbTouches));
    if (count <= 0) return result;
    if (count > kTrackCount) {
        result.ok = false;
        result.message = "Calcul impossible : 63 notes au plus.";
        return result;
    }
    const double step = val(in.pasMoteur);
    if (step == 0) {
        result.ok = false;
        result.message = "Calcul impossible : le pas moteur X (Pas moteur) ne doit pas être nul.";
        return result;
    }
    const int n = static_cast<int>(count);
    const double talon = val(in.talon);
    const double pas = val(in.pas);
    for (int k = 1; k <= n; ++k) {
        const double x = (talon + (k - 1) * pas) / step;
        result.positions.push_back({in.inverse ? n + 1 - k : k, whole_text(round_half_even(x))});
    }
    return result;
}

std::string affichage_mm_x(const std::string& text2) {
    return real_with_sign_space(val(text2) * kMmParPasX);
}

std::string affichage_mm_y(const std::string& text4, double pas_perfo_mm) {
    return real_with_sign_space(val(text4) * pas_perfo_mm);
}

} // namespace grivo::config
