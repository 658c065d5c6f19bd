/*
 * Works out the next value of a sweep from the text now in its box, so each pass starts from what
 * the box holds and no state is kept here. A result is either ok with a value or a refusal with a
 * French message.
 */
#include "manual/calibration_sweep.h"

#include "app/numbers.h"

namespace grivo::manual {

namespace {
SweepValue refus(std::string message) {
    SweepValue s;
    s.message = std::move(message);
    return s;
}

std::string cite(std::string_view text) {
    return "« " + std::string(text) + " »";
}
} // namespace

SweepValue duree_suivante(std::string_view text, const char* libelle) {
    long long now = 0;
    if (!strict_integer(text, now))
        return refus(std::string("Calibration arrêtée : ") + libelle +
                     " n'est pas un nombre entier (" + cite(text) + ")");
    const long long next = now - kPasCalibrationMoteur;
    // From "120" the passes give 70, then 20; the next would be -30 and is refused.
    if (next <= 0)
        return refus(std::string("Calibration arrêtée : ") + libelle + " ne peut descendre à " +
                     plain(next) + " µs");
    return {true, next, {}};
}

long long delai_pour_impulsion(long long tempo) {
    return 2 * tempo;
}

SweepValue impulsion_suivante(std::string_view text) {
    long long now = 0;
    if (!strict_integer(text, now))
        return refus("Calibration arrêtée : Impulsion Z n'est pas un nombre entier (" + cite(text) +
                     ")");
    const long long next = now + kPasCalibrationZ;
    // The stroke is three times the pulse and must stay below the limit: 330 gives 990 and passes,
    // 335 gives 1005 and is refused.
    if (next + delai_pour_impulsion(next) >= kCoupMaxZMs)
        return refus("Calibration arrêtée : une impulsion de " + plain(next) +
                     " ferait un coup de poinçon de " + plain(next + delai_pour_impulsion(next)) +
                     " ms, au-delà des " + plain(kCoupMaxZMs) + " ms permis");
    return {true, next, {}};
}

} // namespace grivo::manual
