#pragma once
// Bridge planner: every (NbpasY, PontY) pair whose bridge length lies strictly within the
// wanted range, with the row texts of the visible and of the hidden list.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace grivo::config {

struct BridgeSolution {
    int a;              // Y motor steps per punch step (candidate NbpasY)
    int b;              // bridge count (candidate PontY)
    double s;           // punch step length, mm
    double L;           // bridge length, mm
    std::string row;    // Liste_pont row
    std::string rowInt; // Liste_pont_int row, carrying a and b
};

struct BridgeResult {
    bool ok = true;
    std::string message;                   // French refusal text when !ok
    std::vector<BridgeSolution> solutions; // ordered by a, then b
};

// Refused with no solutions: PasmotY of 0 (or not a number), or so small a step that the
// combinations could not be listed.
BridgeResult calculer_ponts(const std::string& pasmotY, const std::string& poincon,
                            const std::string& mini /*Text14*/, const std::string& maxi /*Text15*/,
                            char decimalSeparator);

// The counts (a, b) of a Liste_pont_int row, whatever its width; nullopt if the row is not one.
std::optional<std::pair<int, int>> counts_of_row(const std::string& rowInt);

} // namespace grivo::config
