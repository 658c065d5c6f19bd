#pragma once
// Intermediate stops of long slots: where the machine stops between the start and the end of a
// slot to punch again, one punch length further each time.

#include "score/punch_list.h"

#include <string>
#include <string_view>
#include <vector>

namespace grivo::score {

// p: the punch length in whole punch steps, Int(Val(Poincon) / pas_perfo_mm).
double longueur_poincon(std::string_view Poincon, double pas_perfo_mm);

struct StopsResult {
    PlanStatus status = PlanStatus::Ok;
    std::string message;            // why it was refused, or kTooManyMessage
    std::vector<std::string> stops; // the stops, in the order found
    PunchList list;                 // the punch list with the stops in place (empty on failure)
    std::string entry_count_text;   // entry count with a leading blank, " 31210"
};

// The stops of `list` for punch length p, and the list with them merged in. Refused when p is
// below 1 (the stops would never end); TooMany past kMaxEntries stops.
StopsResult calcul_pas_y(PunchList list, double p);
// The same on a table of entries, sorted first when it is not.
StopsResult calcul_pas_y(EntryTable table, double p);

} // namespace grivo::score
