#pragma once
// The position counters of the axes and the punch length in punch steps.

#include <cstdint>
#include <string>
#include <string_view>

namespace grivo::run {

// A new counter value; refused (ok false, the counter to be left as it was) when it leaves
// the counter's width, which the run turns into an orderly stop.
struct CounterUpdate {
    bool ok = false;
    std::int32_t value = 0;
    std::string message; // French, when refused
};

// compteur_X after an X move of Val(nb_PasX) steps (towards plus when SensX), halves to even,
// within 16 signed bits.
CounterUpdate compteur_x_apres(std::int16_t compteur_X, std::string_view nb_PasX, bool SensX);
// compteur_X := a number (Text_origineX, the "D" value of a cancelled search), halves to
// even, within 16 signed bits.
CounterUpdate compteur_x_de(double value);
// compteur_Y after a Y move of Val(nb_PasY) punch steps, halves to even, within 32 signed bits.
CounterUpdate compteur_y_apres(std::int32_t compteur_Y, std::string_view nb_PasY);

// Argument of the "MY" frame: Val(nb_PasY) x Val(NbpasY) motor steps.
double pas_moteur_y(std::string_view nb_PasY, std::string_view NbpasY);

// The punch length of a run.
struct PunchLength {
    bool ok = false;
    std::string message;          // French, when refused
    double P = 0;                 // Int(Val(Poincon) / pas_perfo_mm)
    std::int16_t poincon_pas = 0; // P brought to the nearest whole number (16 bits)
    std::int32_t compteur_Y = 0;  // the first compteur_Y: P / 2, halves to even
};
// Refused when pas_perfo_mm is not positive or P does not fit 16 bits.
PunchLength longueur_poincon(std::string_view Poincon, double pas_perfo_mm);

} // namespace grivo::run
