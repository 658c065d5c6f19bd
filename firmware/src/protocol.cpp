#include "protocol.h"

namespace fw {

namespace {
constexpr int32_t argument_limit = 99999999;
constexpr char escape = '\\';
} // namespace

bool FrameReader::feed(uint8_t byte) {
    if (byte == '\r') return false;
    if (byte != '\n') {
        if (length_ < frame_capacity)
            text_[length_++] = static_cast<char>(byte);
        else
            overflow_ = true;
        return false;
    }
    const bool dropped = overflow_;
    const uint8_t length = length_;
    length_ = 0;
    overflow_ = false;
    if (dropped) return false;
    frame_ = Frame{};
    if (length == 0) {
        frame_.lone_lf = true;
        return true;
    }
    if (length >= 2) {
        frame_.code = code(text_[0], text_[1]);
        frame_.number = argument_of(text_ + 2, static_cast<uint8_t>(length - 2));
    }
    return true;
}

int32_t argument_of(const char* text, uint8_t length) {
    uint8_t i = 0;
    bool negative = false;
    if (i < length && text[i] == '-') {
        negative = true;
        ++i;
    }
    int32_t n = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        if (n > argument_limit) n = argument_limit;
    }
    return negative ? -n : n;
}

void value_text(uint32_t value, char out[5]) {
    if (value > 99999) value = 99999;
    for (int8_t i = 4; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

uint8_t eeprom_byte_text(uint8_t value, char out[2]) {
    if (value >= 'A' && value <= 'D') {
        out[0] = escape;
        out[1] = static_cast<char>(value - 'A' + 'a');
        return 2;
    }
    if (value == static_cast<uint8_t>(escape)) {
        out[0] = escape;
        out[1] = escape;
        return 2;
    }
    out[0] = static_cast<char>(value);
    return 1;
}

} // namespace fw
