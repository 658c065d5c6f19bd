#pragma once
// The wire protocol as the controller sees it: frames cut from the received bytes, their code
// and argument, and the texts the controller sends back.
//
// A frame is two letters of code, then its argument, then LF (a CR right before the LF is
// allowed, for a terminal). The argument is either "xxxxx" (none) or an optional "-" and digits
// ("00012", "-00012", "100000"). A lone LF is a frame of its own: it asks for the value the
// controller owes. Only whole frames act:
//   - a letter where a digit, an "x" of "xxxxx" or the LF is due starts a new frame with that
//     letter (the frame before it was cut);
//   - any other byte out of place drops the frame, up to its LF; a letter there starts the next
//     frame, and the LF that ends a dropped frame is not a lone LF;
//   - a frame left unfinished for frame_timeout_ms is dropped.
// Plain C++ without the standard library, for avr-g++ and g++ alike.

#include <stdint.h>

namespace fw {

// Two code letters as one number, so that codes can be compared and switched on.
constexpr uint16_t code(char a, char b) {
    return static_cast<uint16_t>(static_cast<uint8_t>(a) | (static_cast<uint8_t>(b) << 8));
}

struct Frame {
    bool lone_lf = false; // an LF alone: no code, no argument
    uint16_t code = 0;
    int32_t number = 0; // the argument; 0 for "xxxxx"
};

// The longest argument kept: a sign and nine digits; a longer one drops the frame.
constexpr uint8_t argument_capacity = 10;
// Two letters and the longest argument: the bytes of a frame, LF and CR not counted.
constexpr uint8_t frame_capacity = 2 + argument_capacity;
// A frame whose next byte has not come this long after the one before is dropped.
constexpr uint16_t frame_timeout_ms = 1000;
// Arguments saturate here.
constexpr int32_t argument_limit = 99999999;

class FrameReader {
public:
    // Takes one received byte at `now_ms` (a free-running millisecond counter); true when it
    // completed a frame, then in frame() and text().
    bool feed(uint8_t byte, uint16_t now_ms);
    // Drops a frame left unfinished since frame_timeout_ms before `now_ms`; call it often.
    void expire(uint16_t now_ms);

    const Frame& frame() const { return frame_; }
    // The bytes of the last frame completed, without its LF (none for a lone LF).
    const char* text() const { return text_; }
    uint8_t length() const { return done_length_; }

private:
    enum class State : uint8_t {
        Idle,     // between frames
        Letter,   // one code letter read
        Argument, // two letters read, the argument is due
        Blank,    // inside "xxxxx"
        Digits,   // inside a number
        Cr,       // a CR read, the LF is due
        Discard,  // a dropped frame, up to its LF
    };
    void begin(uint8_t letter, uint16_t now_ms);
    bool finish();
    void drop() { state_ = State::Discard; }
    void keep(uint8_t byte);

    State state_ = State::Idle;
    State before_cr_ = State::Idle;
    char text_[frame_capacity];
    uint8_t length_ = 0;
    uint8_t done_length_ = 0;
    uint8_t blanks_ = 0;
    uint8_t digits_ = 0;
    bool negative_ = false;
    int32_t number_ = 0;
    uint16_t last_ms_ = 0;
    Frame frame_;
};

// A value of a value exchange: five digits, zero-padded; 99999 and above give "99999".
void value_text(uint32_t value, char out[5]);

} // namespace fw
