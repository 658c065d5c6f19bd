#pragma once
// One direction of the serial line between the host's converter and the chip: the bytes a
// sender puts on the wire at its own speed, as a receiver set to its own speed reads them.
// Both frame bytes as 8N1: a start bit (low), eight data bits from the lowest, a stop bit (high);
// the wire is high between bytes.
//
// A receiver waits for the wire to fall, then reads it in the middle of each of its own bit
// times: the start bit (high there: no byte, it waits for the next fall), the eight data bits,
// the stop bit. When the two speeds are close enough for every one of those readings to fall
// in the bit it is meant for (within 5 % of each other), every byte is read as it was sent, at
// the slower of the two paces; otherwise the bytes read are whatever the readings make of the
// wire: garbage, as on a real chip, some dropped, some run together. (A byte whose stop bit
// reads low, a frame error, is read all the same.)
// Pure logic: times in µs.

#include <cstdint>
#include <deque>
#include <optional>

namespace grivo::avr {

inline constexpr int serial_frame_bits = 10; // 8N1

// True when a receiver at `receiver_bit_us` reads every byte sent at `sender_bit_us` as sent.
bool speeds_agree(double sender_bit_us, double receiver_bit_us);

struct WireByte {
    std::uint8_t value = 0;
    double done_us = 0; // when the receiver has read its stop bit
};

class SerialWire {
public:
    // The sender starts `value` once the wire is free, not before `now_us`: never sooner than a
    // receiver at `receiver_bit_us` takes its bytes when their speeds agree.
    void send(std::uint8_t value, double now_us, double sender_bit_us, double receiver_bit_us);
    // The next byte a receiver at `receiver_bit_us` (its speed when it reads) has read by
    // `now_us`, in order.
    std::optional<WireByte> take(double now_us, double receiver_bit_us);
    // When that receiver will have read the next byte, as far as the bytes sent so far tell; a
    // large value when none is on the way.
    double next_due(double receiver_bit_us) const;
    void clear();

private:
    struct Sent {
        std::uint8_t value;
        double start_us;
        double bit_us;
        double end_us; // the wire is free again: its stop bit over, or later when paced
    };
    struct Next {
        const Sent* byte; // whose fall it is
        double fall_us;
    };
    // A fall at a byte's start, at a speed the receiver agrees with: the byte as sent, once its
    // slot on the wire is over.
    static bool as_sent(const Sent& s, double fall_us, double receiver_bit_us);
    bool level(double t) const;
    std::optional<Next> fall_from(double t) const;

    std::deque<Sent> sent_;
    double free_us_ = 0;   // the wire is free from then
    double cursor_us_ = 0; // the receiver waits for a fall from then
};

} // namespace grivo::avr
