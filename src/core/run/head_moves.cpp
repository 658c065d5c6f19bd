/*
 * Turns distances between positions into a direction and an unsigned step count written as text,
 * the form in which the move is handed on.
 */
#include "run/head_moves.h"

#include "app/numbers.h"

#include <cmath>

namespace grivo::run {

XMove deplacement_recalage(double p, std::string_view Text_origineX, bool SensX) {
    // With p = 120 and an origin of 150, d is -30: 30 steps towards minus.
    const double d = p - val(Text_origineX);
    XMove m{SensX, plain_real(std::fabs(d))};
    if (d > 0) m.SensX = true;
    if (d < 0) m.SensX = false;
    return m;
}

XMove deplacement_note(std::string_view Position_i, std::string_view LabelX) {
    const double d = val(Position_i) - val(LabelX);
    if (d <= 0) return {false, plain_real(-d)};
    return {true, plain_real(d)};
}

SequenceAdvance avance_entre_cartons(std::string_view Dist_cartons, std::string_view NbpasY,
                                     std::string_view PasmotY) {
    SequenceAdvance a;
    const double pas = val(NbpasY) * val(PasmotY);
    const double steps = int_floor(val(Dist_cartons) / pas);
    // Checked after the division, which in floating point gives infinity or NaN for a zero step
    // rather than trapping. The negated test also catches a NaN step.
    if (!(pas > 0) || !std::isfinite(steps) || steps < 0) {
        a.message = "Avance entre cartons impossible : vérifier la distance entre cartons, la "
                    "précision et le pas moteur";
        return a;
    }
    a.ok = true;
    a.nb_PasY = digit_pattern(steps, 1);
    return a;
}

} // namespace grivo::run
