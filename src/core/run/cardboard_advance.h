#pragma once
// The cardboard advance of the run to the step of an entry: how far, its text for the boxes, and
// whether the machine moves (inside the bounds) or the step is only counted.

#include "run/bounds.h"

#include <cstdint>
#include <string>

namespace grivo::run {

// The cardboard advance to the step of an entry.
struct CardboardAdvance {
    long long delta = 0;   // step - compteur_Y
    std::string texte;     // delta for Text4 and nb_PasY, a leading blank when not negative
    bool deplacer = false; // inside the bounds: deplacement_Y, but for the advance to the
                           // restored step while AvanceSuspendue (the cardboard stands there);
                           // otherwise only counted (compteur_Y + delta, LabelY unchanged)
};
CardboardAdvance avance_carton(double step, std::int32_t compteur_Y, const StepBounds& bornes,
                               bool AvanceSuspendue);

} // namespace grivo::run
