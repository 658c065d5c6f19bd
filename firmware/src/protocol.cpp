/*
 * Cuts received bytes into frames with a state machine that takes one byte per call. feed() either
 * moves on within the current state and returns, or breaks out of the switch to a shared recovery
 * that restarts, ends or discards the frame. begin() resets the working fields and finish()
 * publishes the result. value_text() goes the other way, from a number to digits.
 */
#include "protocol.h"

namespace fw {

namespace {

constexpr uint8_t blank_count = 5; // "xxxxx"
constexpr uint8_t max_digits = argument_capacity - 1;

bool is_letter(uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

bool is_digit(uint8_t b) {
    return b >= '0' && b <= '9';
}

} // namespace

void FrameReader::begin(uint8_t letter, uint16_t now_ms) {
    length_ = 0;
    keep(letter);
    blanks_ = 0;
    digits_ = 0;
    negative_ = false;
    number_ = 0;
    last_ms_ = now_ms;
    state_ = State::Letter;
}

void FrameReader::keep(uint8_t byte) {
    if (length_ < frame_capacity) text_[length_++] = static_cast<char>(byte);
}

// Reached only after two letters were kept, so both code bytes are set. text_ is also the buffer
// of the next frame, so the caller must read it before feeding the next letter.
bool FrameReader::finish() {
    frame_.lone_lf = false;
    frame_.code = code(text_[0], text_[1]);
    frame_.number = negative_ ? -number_ : number_;
    done_length_ = length_;
    state_ = State::Idle;
    return true;
}

void FrameReader::expire(uint16_t now_ms) {
    // The 16-bit difference survives a wrap of the counter: from 65530 to 500 it gives 506 ms.
    if (state_ != State::Idle && static_cast<uint16_t>(now_ms - last_ms_) >= frame_timeout_ms)
        state_ = State::Idle;
}

bool FrameReader::feed(uint8_t b, uint16_t now_ms) {
    // Must come before last_ms_ is updated, or the gap would always read as zero.
    expire(now_ms);
    last_ms_ = now_ms;
    const bool lf = b == '\n';
    const bool cr = b == '\r';
    switch (state_) {
    case State::Idle:
        if (lf) {
            frame_ = Frame{};
            frame_.lone_lf = true;
            done_length_ = 0;
            return true;
        }
        if (is_letter(b))
            begin(b, now_ms);
        else if (!cr)
            drop();
        return false;
    case State::Letter:
        if (is_letter(b)) {
            keep(b);
            state_ = State::Argument;
            return false;
        }
        break;
    case State::Argument:
        if (b == 'x') {
            keep(b);
            blanks_ = 1;
            state_ = State::Blank;
            return false;
        }
        if (b == '-' || is_digit(b)) {
            keep(b);
            negative_ = b == '-';
            if (!negative_) {
                number_ = b - '0';
                digits_ = 1;
            }
            state_ = State::Digits;
            return false;
        }
        break;
    case State::Blank:
        // A sixth "x" fails this test and, being a letter, begins a new frame below.
        if (blanks_ < blank_count && b == 'x') {
            keep(b);
            ++blanks_;
            return false;
        }
        if (blanks_ == blank_count) {
            if (lf) return finish();
            if (cr) {
                state_ = State::Cr;
                return false;
            }
        }
        break;
    case State::Digits:
        if (is_digit(b)) {
            if (digits_ == max_digits) break; // too long for any frame of the protocol
            keep(b);
            ++digits_;
            number_ = number_ * 10 + (b - '0');
            // Capping after each digit keeps the next multiplication within 32 bits: at most
            // 99999999 * 10 + 9. "123456789" gives 99999999, while text_ keeps the digits as
            // received.
            if (number_ > argument_limit) number_ = argument_limit;
            return false;
        }
        if (digits_ > 0) {
            if (lf) return finish();
            if (cr) {
                state_ = State::Cr;
                return false;
            }
        }
        break;
    case State::Cr:
        if (lf) return finish();
        break;
    case State::Discard:
        if (lf) {
            state_ = State::Idle;
            return false;
        }
        if (is_letter(b)) begin(b, now_ms);
        return false;
    }
    // A byte out of place: a letter starts the next frame, an LF ends the dropped one, anything
    // else drops it up to its LF.
    if (is_letter(b))
        begin(b, now_ms);
    else if (lf)
        state_ = State::Idle;
    else
        drop();
    return false;
}

// Fills from the right, so 42 gives "00042"; no terminating zero is written.
void value_text(uint32_t value, char out[5]) {
    if (value > 99999) value = 99999;
    for (int8_t i = 4; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

} // namespace fw
