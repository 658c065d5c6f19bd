#pragma once
// Step losses reported by the controller ("D" and a five-digit value after an X move or an
// origin search): the value check, the tolerance, the largest loss seen and the decision.

#include <string>
#include <string_view>

namespace grivo::run {

// Int((Val(Position(2)) - Val(Position(1))) / 2): half the distance between the first two
// tracks, in X motor steps (negative when Position(2) < Position(1): every loss then stops).
double tolerance_perte(std::string_view Position1, std::string_view Position2);

// A "D" value: exactly five digits.
struct LossValue {
    bool ok = false;
    double v = 0;        // the number
    std::string texte;   // the five characters as received ("00012")
    std::string message; // French, when they are not five digits: the run stops on it
};
LossValue lecture_perte(std::string_view DataValue);

// What a readable loss of an X move does.
struct LossDecision {
    bool arret = false;        // v > tolerance: fault stop; else RecalageNecessaire := true
    std::string Text10;        // the largest loss, as received
    std::string defaut;        // when arret: "Perte d'origine : " v " pas"
    std::string Label_defautP; // when arret: defaut + " - Contexte sauvegardé"
};
// Text10 takes the received text when v is greater than Val(Text10).
LossDecision decision_perte(const LossValue& perte, double tolerance, std::string_view Text10);

} // namespace grivo::run
