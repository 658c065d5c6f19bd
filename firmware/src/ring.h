#pragma once
// A byte queue between one interrupt and the main loop: one side only pushes, the other only
// pops, so the two indexes need no lock.

#include <stdint.h>

namespace fw {

template <uint8_t Size> class Ring {
    static_assert((Size & (Size - 1)) == 0 && Size <= 128, "a power of two up to 128");

public:
    bool empty() const { return head_ == tail_; }
    bool full() const { return static_cast<uint8_t>(head_ - tail_) == Size; }
    // False (the byte is lost) when the queue is full.
    bool push(uint8_t b) {
        if (full()) return false;
        data_[head_ & (Size - 1)] = b;
        head_ = static_cast<uint8_t>(head_ + 1);
        return true;
    }
    uint8_t pop() {
        const uint8_t b = data_[tail_ & (Size - 1)];
        tail_ = static_cast<uint8_t>(tail_ + 1);
        return b;
    }

    // Pushes `b`, waiting while the queue is full (the other side empties it meanwhile), but not
    // for ever: false, the byte dropped, once `now()` has moved `limit` past its first reading.
    template <class Clock> bool push_within(uint8_t b, Clock now, uint16_t limit) {
        const uint16_t since = now();
        while (!push(b))
            if (static_cast<uint16_t>(now() - since) > limit) return false;
        return true;
    }

private:
    volatile uint8_t data_[Size];
    volatile uint8_t head_ = 0;
    volatile uint8_t tail_ = 0;
};

} // namespace fw
