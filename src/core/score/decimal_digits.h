#pragma once
// Decimal digits written straight into a buffer, two at a time: an import writes tens of
// thousands of numbers into the listing and the punch list.

#include <array>
#include <cstdint>
#include <cstring>

namespace grivo::score {

// The two digits of d (below 100).
inline const char* digit_pair(std::uint32_t d) {
    static constexpr auto kPairs = [] {
        std::array<char, 200> pairs{};
        for (int i = 0; i < 100; ++i) {
            pairs[2 * i] = static_cast<char>('0' + i / 10);
            pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
        return pairs;
    }();
    return kPairs.data() + 2 * d;
}

// The W last decimal digits of u at p, two at a time from the right.
template <int W> void write_digits(char* p, std::uint32_t u) {
    if constexpr (W >= 2) {
        std::memcpy(p + W - 2, digit_pair(u % 100), 2);
        write_digits<W - 2>(p, u / 100);
    } else if constexpr (W == 1) {
        *p = static_cast<char>('0' + u % 10);
    }
}

} // namespace grivo::score
