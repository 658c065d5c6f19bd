#pragma once
// The punch length in whole punch steps, as the stops and the run both take it.

#include "app/numbers.h"

#include <string_view>

namespace grivo::config {

// p = Int(Val(Poincon) / pas_perfo_mm).
inline double longueur_poincon(std::string_view Poincon, double pas_perfo_mm) {
    return int_floor(val(Poincon) / pas_perfo_mm);
}

} // namespace grivo::config
