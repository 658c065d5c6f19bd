#include "run/cardboard_advance.h"

#include "app/numbers.h"

namespace grivo::run {

CardboardAdvance avance_carton(double step, std::int32_t compteur_Y, const StepBounds& bornes,
                               bool AvanceSuspendue) {
    CardboardAdvance a;
    a.delta = static_cast<long long>(step) - compteur_Y;
    a.texte = with_sign_space(a.delta);
    a.deplacer = bornes.contains(step) && !AvanceSuspendue;
    return a;
}

} // namespace grivo::run
