#pragma once
// The controller's answer to "rd": one character whose code is the byte at the address, whatever
// the byte is. A byte that reads as a reply letter ("A" to "D") comes as that letter: a host that
// awaits the answer takes the next character as the value, whatever it is.

#include <cstdint>
#include <string>

namespace grivo::link {

// The character that answers "rd" for `byte`.
std::string eeprom_reply(std::uint8_t byte);

// The byte an answer's character stands for.
std::uint8_t eeprom_value(char c);

} // namespace grivo::link
