#pragma once
// Text of the command frames sent to the controller.
//
// A frame is a two-letter code, an argument, and LF (no CR). The argument is "xxxxx" when there
// is none, else the number written with the pattern "00000": nearest whole number with halves
// away from zero, zero-padded to five digits, more digits from 100000 on, a leading "-" when
// negative. No range is checked: a longer frame is sent all the same.

#include <string>
#include <string_view>

namespace grivo::link {

// The argument text of a frame that has none.
inline constexpr std::string_view no_argument = "xxxxx";

// A lone LF, sent inside a value exchange and after an EEPROM read reply.
inline constexpr std::string_view fin_ligne = "\n";

// code + "xxxxx" + LF.
std::string frame(std::string_view code);

// code + the leniently read number of `argumentText` + LF ("12abc" gives 00012, "" gives 00000).
std::string frame(std::string_view code, std::string_view argumentText);

// code + the number + LF.
std::string frame(std::string_view code, double argument);

} // namespace grivo::link
