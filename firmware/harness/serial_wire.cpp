#include "serial_wire.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace grivo::avr {

namespace {
constexpr double never = std::numeric_limits<double>::max();
constexpr double stop_reading = serial_frame_bits - 0.5; // in the receiver's bits from the fall
} // namespace

// Each reading k (0 to 9) at (k + 1/2) receiver bits from the fall must lie in sender bit k: the
// last one decides, 9 <= 9.5 r / s < 10.
bool speeds_agree(double sender_bit_us, double receiver_bit_us) {
    if (sender_bit_us <= 0 || receiver_bit_us <= 0) return false;
    const double last = stop_reading * receiver_bit_us / sender_bit_us;
    return last >= serial_frame_bits - 1 && last < serial_frame_bits;
}

void SerialWire::send(std::uint8_t value, double now_us, double sender_bit_us,
                      double receiver_bit_us) {
    const double start = std::max(free_us_, now_us);
    const double slot = speeds_agree(sender_bit_us, receiver_bit_us)
                            ? std::max(sender_bit_us, receiver_bit_us)
                            : sender_bit_us;
    free_us_ = start + serial_frame_bits * slot;
    sent_.push_back({value, start, sender_bit_us, free_us_});
}

// The wire at `t`: high between bytes and in their stop bits.
bool SerialWire::level(double t) const {
    for (const Sent& s : sent_) {
        if (t < s.start_us) return true;
        const int bit = static_cast<int>(std::floor((t - s.start_us) / s.bit_us));
        if (bit >= serial_frame_bits) continue;
        if (bit == 0) return false;
        if (bit == serial_frame_bits - 1) return true;
        return (s.value >> (bit - 1)) & 1;
    }
    return true;
}

// The first fall of the wire at or after `t`: a start bit, or a data bit low after one high.
std::optional<SerialWire::Next> SerialWire::fall_from(double t) const {
    for (const Sent& s : sent_) {
        if (s.start_us >= t) return Next{&s, s.start_us};
        for (int bit = 1; bit < 8; ++bit) {
            const double at = s.start_us + (bit + 1) * s.bit_us;
            if (at >= t && ((s.value >> (bit - 1)) & 1) && !((s.value >> bit) & 1))
                return Next{&s, at};
        }
    }
    return std::nullopt;
}

bool SerialWire::as_sent(const Sent& s, double fall_us, double receiver_bit_us) {
    return fall_us == s.start_us && speeds_agree(s.bit_us, receiver_bit_us);
}

// Once the receiver's stop reading has come by `now_us` (bytes sent later start after
// `now_us`: they cannot change it).
std::optional<WireByte> SerialWire::take(double now_us, double receiver_bit_us) {
    const double bit = receiver_bit_us;
    for (;;) {
        const std::optional<Next> next = fall_from(cursor_us_);
        if (!next) return std::nullopt;
        WireByte b;
        if (as_sent(*next->byte, next->fall_us, bit)) {
            if (next->byte->end_us > now_us) return std::nullopt;
            b = {next->byte->value, next->byte->end_us};
            cursor_us_ = next->byte->end_us;
        } else {
            const double fall = next->fall_us;
            if (fall + stop_reading * bit > now_us) return std::nullopt;
            if (level(fall + 0.5 * bit)) { // no start bit after all
                cursor_us_ = fall + 0.5 * bit;
                continue;
            }
            for (int k = 1; k <= 8; ++k)
                if (level(fall + (k + 0.5) * bit))
                    b.value |= static_cast<std::uint8_t>(1u << (k - 1));
            b.done_us = fall + stop_reading * bit;
            cursor_us_ = b.done_us;
        }
        while (!sent_.empty() && sent_.front().end_us <= cursor_us_)
            sent_.pop_front();
        return b;
    }
}

double SerialWire::next_due(double receiver_bit_us) const {
    const std::optional<Next> next = fall_from(cursor_us_);
    if (!next) return never;
    if (as_sent(*next->byte, next->fall_us, receiver_bit_us)) return next->byte->end_us;
    return next->fall_us + stop_reading * receiver_bit_us;
}

void SerialWire::clear() {
    sent_.clear();
    free_us_ = 0;
    cursor_us_ = 0;
}

} // namespace grivo::avr
