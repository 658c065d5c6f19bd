#pragma once
// The fuzzer's input as the byte source the MIDI reader reads from.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

inline std::function<std::size_t(char*, std::size_t)> byte_source(const std::uint8_t* data,
                                                                  std::size_t size) {
    return [data, size, pos = std::size_t{0}](char* buf, std::size_t n) mutable {
        const std::size_t k = std::min(n, size - pos);
        if (k != 0) std::memcpy(buf, data + pos, k);
        pos += k;
        return k;
    };
}
