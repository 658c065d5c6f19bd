#include "run/run_displays.h"

#include "app/numbers.h"

namespace grivo::run {

CounterDisplays affichage_compteurs(std::string_view LabelY, double poincon_pas,
                                    double duree_pas_ms, double pas_perfo_mm, double pas_debut) {
    const double y = val(LabelY) + poincon_pas;
    const double t = y * duree_pas_ms;
    const double s = int_floor(t / 1000);
    const double mn = int_floor(t / 1000 / 60);
    const double sec = s - 60 * mn;
    CounterDisplays d;
    d.temps = digit_pattern(mn, mn >= 10 ? 2 : 1) + " mn " + digit_pattern(sec, 2) + " s";
    const double L = int_floor((y - pas_debut) * pas_perfo_mm) / 1000;
    // "0.000" and "00.000" differ only below 10, where L > 10 never applies: three decimals
    // with at least one digit before the point write both.
    d.longueur = fixed_decimals(L, 3, '.') + " m";
    return d;
}

} // namespace grivo::run
