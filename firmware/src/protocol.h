#pragma once
// The wire protocol as the controller sees it: frames cut from the received bytes, their code
// and argument, and the texts the controller sends back.
//
// A frame is the bytes before an LF: two letters of code, then either "xxxxx" (no argument) or
// a whole number ("00012", "-0012", "100000"). A lone LF is a frame of its own: it asks for the
// value the controller owes. Plain C++ without the standard library, for avr-g++ and g++ alike.

#include <stdint.h>

namespace fw {

// Two code letters as one number, so that codes can be compared and switched on.
constexpr uint16_t code(char a, char b) {
    return static_cast<uint16_t>(static_cast<uint8_t>(a) | (static_cast<uint8_t>(b) << 8));
}

struct Frame {
    bool lone_lf = false; // an LF alone: no code, no argument
    uint16_t code = 0;    // 0 for a frame shorter than two letters (ignored)
    int32_t number = 0;   // the argument; 0 when there is none
};

// The longest frame kept, LF not counted: "MY100000" and longer arguments up to 8 digits.
constexpr uint8_t frame_capacity = 12;

class FrameReader {
public:
    // Takes one received byte; true when it completed a frame, then in frame(). A frame that
    // grows past frame_capacity bytes is dropped up to and with its LF. CR bytes are ignored,
    // so that a terminal sending CR LF is understood too.
    bool feed(uint8_t byte);
    const Frame& frame() const { return frame_; }

private:
    char text_[frame_capacity];
    uint8_t length_ = 0;
    bool overflow_ = false;
    Frame frame_;
};

// The argument after the code: optional '-', then digits up to the first other character.
// "xxxxx", an empty text or a text without digits give 0. Saturates at +-99,999,999.
int32_t argument_of(const char* text, uint8_t length);

// A value of a value exchange: five digits, zero-padded; 99999 and above give "99999".
void value_text(uint32_t value, char out[5]);

// The answer to "rd": the EEPROM byte as one character, its own code, except for the bytes
// that would read as a reply letter or as the escape itself:
//   65..68 ('A'..'D') -> '\' then 'a'..'d';   92 ('\') -> '\' then '\'.
// Returns the number of characters written to out (1 or 2).
uint8_t eeprom_byte_text(uint8_t value, char out[2]);

} // namespace fw
