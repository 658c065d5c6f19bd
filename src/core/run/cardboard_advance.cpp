#include "run/cardboard_advance.h"

#include "app/numbers.h"

namespace grivo::run {

CardboardAdvance avance_carton(double step, std::int32_t compteur_Y, const StepBounds& bornes,
                               bool AvanceSuspendue) {
    CardboardAdvance a;
    a.delta = static_cast<long long>(step) - compteur_Y;
    a.texte = with_sign_space(a.delta);
    // Right after a restore the cardboard stands at the restored step, the start bound: the
    // advance to it is only counted, one beyond it (a restored step without a hole, a context
    // saved before the first advance) moves from there.
    a.deplacer = bornes.contains(step) && !(AvanceSuspendue && step <= bornes.start);
    return a;
}

} // namespace grivo::run
