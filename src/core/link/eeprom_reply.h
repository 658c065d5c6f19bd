#pragma once
// The controller's answer to "rd": the byte at the address, as characters that are never one of
// the reply letters "A" to "D" (a reply letter would end another wait, or none). One character
// whose code is the byte, except for 65 to 68 ("A" to "D") and the escape character "\" (92),
// which take two: "\" then "a" to "d" for 65 to 68, "\" then "\" for 92.

#include <cstdint>
#include <optional>
#include <string>

namespace grivo::link {

inline constexpr char kEepromEscape = '\\';

// The characters that answer "rd" for `byte`.
std::string eeprom_reply(std::uint8_t byte);

// The byte of an answer read one character at a time: nothing yet after the escape, the byte
// after its last character. A reply letter alone (a controller that sends the raw byte) stands
// for its own code.
class EepromReplyReader {
public:
    std::optional<std::uint8_t> character(char c);
    bool waitingForSecond() const { return escaped_; }

private:
    bool escaped_ = false;
};

} // namespace grivo::link
