#include "link/eeprom_reply.h"

namespace grivo::link {

std::string eeprom_reply(std::uint8_t byte) {
    if (byte >= 'A' && byte <= 'D') return {kEepromEscape, static_cast<char>(byte - 'A' + 'a')};
    if (byte == static_cast<std::uint8_t>(kEepromEscape)) return {kEepromEscape, kEepromEscape};
    return std::string(1, static_cast<char>(byte));
}

std::optional<std::uint8_t> EepromReplyReader::character(char c) {
    const auto code = static_cast<std::uint8_t>(c);
    if (!escaped_) {
        if (c == kEepromEscape) {
            escaped_ = true;
            return std::nullopt;
        }
        return code;
    }
    escaped_ = false;
    if (c >= 'a' && c <= 'd') return static_cast<std::uint8_t>(c - 'a' + 'A');
    return code; // "\\" and anything else: the character itself
}

} // namespace grivo::link
