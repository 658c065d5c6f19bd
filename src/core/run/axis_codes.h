#pragma once
// The command codes of the axis primitives, and the bookkeeping of the Z calibration on a
// punch stroke answered "A".

#include <cstdint>

namespace grivo::run {

// X move: "m" in half-step mode (Demipas), else "M"; then "X" towards plus (SensX), "x"
// towards minus.
const char* code_deplacement_x(bool Demipas, bool SensX);
// Origin search: "oR" in half-step mode, else "OR".
const char* code_origine(bool Demipas);
// Punch stroke: "CZ" automatic cycle (Check2 "Cycle auto"), "cZ" fixed cycle.
const char* code_poincon(bool Check2);

// The Z calibration after a cycle error: each stroke answered "A" counts, and after two more
// the calibration has its result (ArretCalibration, ErreurCycleVue lowered). Nothing when no
// cycle error was seen.
struct ZCalibration {
    bool& ErreurCycleVue;
    std::int16_t& CyclesApresErreur;
    bool& ArretCalibration;
};
void cycle_reussi(const ZCalibration& z);

} // namespace grivo::run
