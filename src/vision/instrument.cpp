/*
 * Derives the reader's scale from the settings by laying out a book without holes and copying its
 * measures. It then finds the smallest gap between tracks, refuses layouts that cannot be read,
 * and notes whether the tracks look the same from both edges.
 */
#include "vision/instrument.h"

#include <algorithm>
#include <cmath>

namespace grivo::vision {

namespace {

// "Aperçu impossible : le poinçon doit ..." read as a reading's refusal.
std::string lecture_impossible(const std::string& refus) {
    const std::size_t colon = refus.find(" : ");
    return "Lecture impossible : " + (colon == std::string::npos ? refus : refus.substr(colon + 3));
}

} // namespace

Instrument instrument_from(const score::FieldText& field) {
    Instrument in;
    in.settings = score::book_settings_from(field, 0);
    in.empty = score::book_geometry(score::PunchList(), in.settings);
    if (!in.empty.ok()) {
        in.refus = lecture_impossible(in.empty.refus);
        return in;
    }
    in.pas_mm = in.empty.pas_mm;
    in.punch_mm = in.empty.punch_mm;
    in.width_mm = in.empty.width_mm;
    in.p = in.empty.p;
    in.h = in.empty.h;
    for (const score::BookTrack& t : in.empty.tracks)
        in.x_mm.push_back(t.x_mm);
    // Sorted in a copy, because x_mm must stay in track order.
    std::vector<double> sorted = in.x_mm;
    std::sort(sorted.begin(), sorted.end());
    // The whole span is a safe start for the minimum: tracks at 10, 14 and 20 start at 10 and end
    // at 4.
    in.pitch_mm = sorted.size() > 1 ? sorted.back() - sorted.front() : in.width_mm;
    for (std::size_t k = 1; k < sorted.size(); ++k)
        in.pitch_mm = std::min(in.pitch_mm, sorted[k] - sorted[k - 1]);
    if (sorted.front() < 0 || sorted.back() > in.width_mm) {
        in.refus = "Lecture impossible : une piste est hors du carton (position négative)";
        return in;
    }
    if (sorted.size() > 1 && in.pitch_mm < in.punch_mm) {
        in.refus = "Lecture impossible : deux pistes sont plus proches que la largeur du poinçon";
        return in;
    }
    if (sorted.size() == 1) in.pitch_mm = std::max(in.width_mm, in.punch_mm);
    const double tolerance = 0.1 * in.pitch_mm;
    in.symmetric = true;
    // Each place seen from the far edge is held against its counterpart. On 100 mm, tracks at 20,
    // 50 and 76 mirror to 24, 50 and 80; 4 mm exceeds the tolerance of 2.6, so they are not
    // symmetric.
    for (std::size_t k = 0; k < sorted.size(); ++k)
        if (std::abs(in.width_mm - sorted[sorted.size() - 1 - k] - sorted[k]) > tolerance)
            in.symmetric = false;
    return in;
}

} // namespace grivo::vision
