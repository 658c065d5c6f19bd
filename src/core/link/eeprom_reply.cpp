/*
 * Converts between byte and char without loss: 200 comes back as 200.
 */
#include "link/eeprom_reply.h"

namespace grivo::link {

std::string eeprom_reply(std::uint8_t byte) {
    return std::string(1, static_cast<char>(byte));
}

std::uint8_t eeprom_value(char c) {
    return static_cast<std::uint8_t>(c);
}

} // namespace grivo::link
