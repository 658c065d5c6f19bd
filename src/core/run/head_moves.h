#pragma once
// Moves worked out from positions: the way back to the track after a re-alignment, the move of
// a note button over its track, and the blank cardboard between two books of a sequence.

#include <string>
#include <string_view>

namespace grivo::run {

// An X move as the caller writes it before deplacement_X.
struct XMove {
    bool SensX = false;  // true towards plus
    std::string nb_PasX; // the magnitude, written plainly
};

// After the origin search of a re-alignment: d := p - Val(Text_origineX); |d| steps, towards
// plus when d > 0, minus when d < 0; d = 0 keeps SensX (a move of 0 steps).
XMove deplacement_recalage(double p, std::string_view Text_origineX, bool SensX);

// Note button of track i: d := Val(Position(i)) - Val(LabelX); d <= 0 moves -d towards minus
// (0 steps when the head is on the track), d > 0 moves d towards plus.
XMove deplacement_note(std::string_view Position_i, std::string_view LabelX);

// Blank cardboard between two books, for nb_PasY.
struct SequenceAdvance {
    bool ok = false;
    std::string nb_PasY; // Int(Val(Dist_cartons) / (Val(NbpasY) x Val(PasmotY))) in decimal
    std::string message; // French, when refused
};
// Refused when the punch step is not positive or the distance is negative.
SequenceAdvance avance_entre_cartons(std::string_view Dist_cartons, std::string_view NbpasY,
                                     std::string_view PasmotY);

} // namespace grivo::run
