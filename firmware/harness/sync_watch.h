#pragma once
// Spots the programmer's sync request in the bytes from the host: STK_GET_SYNC (0x30)
// followed by CRC_EOP (0x20). No frame of the wire protocol holds a space, so the pair never
// comes from the controller's host.

#include <cstdint>

namespace grivo::avr {

inline constexpr std::uint8_t sync_first = 0x30;
inline constexpr std::uint8_t sync_second = 0x20;

class SyncWatch {
public:
    // True when `b` completes a sync request.
    bool feed(std::uint8_t b) {
        const bool hit = last_ == sync_first && b == sync_second;
        last_ = hit ? 0 : b;
        return hit;
    }

private:
    std::uint8_t last_ = 0;
};

} // namespace grivo::avr
