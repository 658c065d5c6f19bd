/*
 * Picks axis command codes from mode flags and counts good strokes after a Z cycle error.
 */
#include "run/axis_codes.h"

namespace grivo::run {

const char* code_deplacement_x(bool Demipas, bool SensX) {
    if (Demipas) return SensX ? "mX" : "mx";
    return SensX ? "MX" : "Mx";
}

const char* code_origine(bool Demipas) {
    return Demipas ? "oR" : "OR";
}

const char* code_poincon(bool Check2) {
    return Check2 ? "CZ" : "cZ";
}

void cycle_reussi(const ZCalibration& z) {
    if (!z.ErreurCycleVue) return;
    // From 0, two calls bring the counter to 2 and the third ends the calibration.
    if (z.CyclesApresErreur >= 2) {
        z.ArretCalibration = true;
        z.ErreurCycleVue = false;
    } else {
        ++z.CyclesApresErreur;
    }
}

} // namespace grivo::run
