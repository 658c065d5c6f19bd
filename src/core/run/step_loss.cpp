/*
 * Judges a step loss received as text: the text is first checked and read as a number, then
 * compared with a limit drawn from two track positions. decision_perte expects a loss whose ok is
 * true.
 */
#include "run/step_loss.h"

#include "app/numbers.h"
#include "run/run_messages.h"

namespace grivo::run {

double tolerance_perte(std::string_view Position1, std::string_view Position2) {
    // Positions 100 and 107 give 3: a loss of 3 is still tolerated, a loss of 4 sets arret.
    return int_floor((val(Position2) - val(Position1)) / 2);
}

LossValue lecture_perte(std::string_view DataValue) {
    LossValue l;
    bool digits = DataValue.size() == 5;
    for (char c : DataValue)
        digits = digits && c >= '0' && c <= '9';
    if (!digits) {
        l.message = "Valeur de perte de pas illisible : « " + apercu(DataValue) + " »";
        return l;
    }
    l.ok = true;
    l.texte = std::string(DataValue);
    l.v = val(DataValue);
    return l;
}

LossDecision decision_perte(const LossValue& perte, double tolerance, std::string_view Text10) {
    LossDecision d;
    d.Text10 = perte.v > val(Text10) ? perte.texte : std::string(Text10);
    d.arret = perte.v > tolerance;
    if (d.arret) {
        d.defaut = "Perte d'origine : " + with_sign_space(static_cast<long long>(perte.v)) + " pas";
        d.Label_defautP = defaut_sauvegarde(d.defaut);
    }
    return d;
}

} // namespace grivo::run
