/*
 * Computes how long to wait for a reply, in milliseconds, from the settings' texts. The duree
 * functions estimate the work itself, and limite_reponse_ms turns such an estimate into a bound.
 */
#include "run/reply_limits.h"

#include "app/numbers.h"

#include <algorithm>
#include <cmath>

namespace grivo::run {

namespace {
// A negative or absurd setting gives no time of its own (the margin still holds).
double non_negative(double v) {
    // NaN and infinity also become 0; an infinite duration would otherwise give a wait without
    // end.
    return std::isfinite(v) && v > 0 ? v : 0;
}
} // namespace

double limite_reponse_ms(double travail_ms) {
    return 2 * non_negative(travail_ms) + kMargeReponseMs;
}

double duree_mouvement_ms(double pas, std::string_view periode_us) {
    // The sign of pas is only the direction. Example: -400 steps of 500 us last 200 ms, which
    // limite_mouvement_ms turns into 2 x 200 + 2000 = 2400 ms.
    return non_negative(std::fabs(pas)) * non_negative(val(periode_us)) / 1000;
}

double limite_mouvement_ms(double pas, std::string_view periode_us) {
    return limite_reponse_ms(duree_mouvement_ms(pas, periode_us));
}

double duree_origine_ms(double largeur, std::string_view VitesseX) {
    return 2 * duree_mouvement_ms(largeur, VitesseX);
}

double duree_poincon_ms(std::string_view TempoZ, std::string_view MaxZ) {
    return non_negative(val(TempoZ)) + non_negative(val(MaxZ));
}

double limite_poincon_ms(std::string_view TempoZ, std::string_view MaxZ) {
    return limite_reponse_ms(duree_poincon_ms(TempoZ, MaxZ));
}

// With no positions, or none above 0, the width is Text_origineX alone.
double largeur_par_defaut(const std::vector<std::string>& positions,
                          std::string_view Text_origineX) {
    double widest = 0;
    for (const std::string& p : positions)
        widest = std::max(widest, non_negative(val(p)));
    return widest + non_negative(val(Text_origineX));
}

} // namespace grivo::run
