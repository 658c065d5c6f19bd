/*
 * Works out new axis counter values and the punch length in steps. The sums are done in double,
 * rounded, then compared with the integer width that will hold them, so an overflow becomes a
 * refusal with a French message instead of a wrapped number. No counter is stored here: the caller
 * receives a result whose value counts when ok is true.
 */
#include "run/counters.h"

#include "app/numbers.h"
#include "config/punch_length.h"

#include <cmath>
#include <limits>

namespace grivo::run {

namespace {

template <typename Width> CounterUpdate counter(double value, const char* axis) {
    CounterUpdate u;
    const double r = round_half_even(value);
    // Tested after rounding and before the cast, since converting an out-of-range double to an
    // integer is undefined. NaN fails both comparisons and is refused. In 16 bits 32767.4 passes
    // as 32767, while 32767.5 rounds to 32768 and is refused.
    if (r >= std::numeric_limits<Width>::min() && r <= std::numeric_limits<Width>::max()) {
        u.ok = true;
        u.value = static_cast<std::int32_t>(r);
        return u;
    }
    u.message = std::string("Position ") + axis + " hors des limites du compteur (" +
                plain(std::numeric_limits<Width>::min()) + " à " +
                plain(std::numeric_limits<Width>::max()) + ")";
    return u;
}

} // namespace

CounterUpdate compteur_x_apres(std::int16_t compteur_X, std::string_view nb_PasX, bool SensX) {
    const double n = val(nb_PasX);
    return counter<std::int16_t>(SensX ? compteur_X + n : compteur_X - n, "X");
}

CounterUpdate compteur_x_de(double value) {
    return counter<std::int16_t>(value, "X");
}

CounterUpdate compteur_y_apres(std::int32_t compteur_Y, std::string_view nb_PasY) {
    return counter<std::int32_t>(compteur_Y + val(nb_PasY), "Y");
}

double pas_moteur_y(std::string_view nb_PasY, std::string_view NbpasY) {
    return val(nb_PasY) * val(NbpasY);
}

PunchLength longueur_poincon(std::string_view Poincon, double pas_perfo_mm) {
    PunchLength l;
    // Written as !(x > 0) so that NaN is refused too, before it can serve as a divisor.
    if (!(pas_perfo_mm > 0) || !std::isfinite(pas_perfo_mm)) {
        l.message = "Pas de perforation nul : vérifier la précision et le pas moteur";
        return l;
    }
    l.P = config::longueur_poincon(Poincon, pas_perfo_mm);
    const double rounded = round_half_even(l.P);
    if (!(rounded >= std::numeric_limits<std::int16_t>::min() &&
          rounded <= std::numeric_limits<std::int16_t>::max())) {
        l.message = "Longueur du poinçon hors limites : vérifier la taille du poinçon";
        return l;
    }
    l.poincon_pas = static_cast<std::int16_t>(rounded);
    // Halves P itself: P = 5 gives 2.5, hence 2, and P = 7 gives 3.5, hence 4.
    l.compteur_Y = static_cast<std::int32_t>(round_half_even(l.P / 2));
    l.ok = true;
    return l;
}

} // namespace grivo::run
