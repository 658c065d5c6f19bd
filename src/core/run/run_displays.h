#pragma once
// The displays that follow the Y counter: the time in the piece and the cardboard punched.

#include <string>
#include <string_view>

namespace grivo::run {

struct CounterDisplays {
    std::string temps;    // compteurXY(2): "3 mn 07 s"
    std::string longueur; // Long_perforee: "0.085 m"
};

// y := Val(LabelY) + poincon_pas; t := y x duree_pas_ms; the minutes and seconds of t; and
// L := Int((y - pas_debut) x pas_perfo_mm) / 1000 metres, three decimals ("00.000" when L > 10).
CounterDisplays affichage_compteurs(std::string_view LabelY, double poincon_pas,
                                    double duree_pas_ms, double pas_perfo_mm, double pas_debut);

} // namespace grivo::run
