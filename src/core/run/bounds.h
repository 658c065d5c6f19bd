#pragma once
// The punching bounds of a run: the start and end boxes (minutes, seconds) turned into the
// hidden millisecond boxes Text7 and Text8, then into punch steps, with the refusals; and the
// resume point a context restore writes into Text7 and the start boxes.

#include <optional>
#include <string>
#include <string_view>

namespace grivo::run {

// Start, end and total of a run, in punch steps.
struct StepBounds {
    double start = 0; // Int(Val(Text7) / duree_pas_ms), or the restored step
    double end = 0;   // Val(Text8) / duree_pas_ms, halves to even
    double total = 0; // duree_morceau / duree_pas_ms, halves to even
    // start <= step <= end: the cardboard moves and the holes are punched.
    bool contains(double step) const { return start <= step && step <= end; }
};

struct BoundsInput {
    std::string Deb_perf_mn, Deb_perf_sec, Fin_perf_mn, Fin_perf_sec;
    std::string Text7;               // read when RestitutionEnCours (the resume point)
    bool RestitutionEnCours = false; // Text7 is kept, the start boxes are not read
    bool FinModifiee = false;        // the end boxes were edited: reste_fin_ms is not added
    double reste_fin_ms = 0;
    double duree_pas_ms = 0;
    double duree_morceau = 0;
    // The step of the restored context (line 2), when Text7 was written from it.
    std::optional<double> pas_restitue;
};

struct BoundsResult {
    bool ok = false;
    std::string message; // Label_defautP when refused
    // Texts for the hidden boxes: set when the box is to be written (also when the bounds are
    // then refused as "Erreur de définition ..." or "Borne de fin ..."); unset when it keeps
    // its text.
    std::optional<std::string> Text7, Text8;
    StepBounds bornes; // valid when ok
};

// Text7 := (minutes x 60 + seconds) x 1000 unless RestitutionEnCours; Text8 := the same from
// the end boxes, plus reste_fin_ms unless FinModifiee; then the steps. Refused with a message:
// boxes that are not whole numbers of at least 0 (nothing written), a step duration that is not
// positive (nothing written), start > end, end > total.
BoundsResult bornes_perforation(const BoundsInput& in);

// The start step from Text7: the restored step when Text7 still holds Int(duree_pas_ms x step)
// (the value the restore wrote, whose way back by Int(Text7 / duree_pas_ms) can give the step
// before); otherwise Int(Val(Text7) / duree_pas_ms).
double pas_de_depart(std::string_view Text7, double duree_pas_ms,
                     std::optional<double> pas_restitue);

// What a context restore writes for the saved cardboard position y.
struct ResumePoint {
    std::string Text7;        // Int(duree_pas_ms x y)
    std::string Deb_perf_mn;  // Int(T / 1000 / 60)
    std::string Deb_perf_sec; // Int(T / 1000) - 60 x minutes
};
ResumePoint point_de_reprise(double duree_pas_ms, double y);

} // namespace grivo::run
