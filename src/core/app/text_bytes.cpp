/*
 * Makes text of unknown encoding displayable as UTF-8. texte_affichable first asks utf8_valide
 * about the whole text and returns it unchanged if it passes; otherwise it maps every byte to a
 * code point and has append_utf8 encode it. The decision covers the whole text, so a single
 * malformed byte makes all of it read as Windows-1252.
 */
#include "app/text_bytes.h"

#include <cstdint>

namespace grivo {

namespace {

// Windows-1252 at 0x80..0x9F; the unassigned bytes keep their own value.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes at most three bytes, so `c` must not exceed 0xFFFF; the table and single bytes stay below
// that. 0xE9 gives C3 A9, and 0x20AC gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

bool utf8_valide(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        std::size_t more = 0;
        // `lowest` is the smallest code point that needs this sequence length; anything below it
        // is an overlong form, such as C0 80 for zero.
        char32_t c = 0, lowest = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            more = 1, c = b & 0x1F, lowest = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2, c = b & 0x0F, lowest = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            more = 3, c = b & 0x07, lowest = 0x10000;
        } else {
            // A continuation byte with no lead byte, or a byte from 0xF8 up, cannot start a
            // sequence.
            return false;
        }
        // The last byte sits at i + more, which must be inside the text before the loop reads it.
        if (i + more >= bytes.size()) return false; // cut short
        for (std::size_t k = 1; k <= more; ++k) {
            const auto n = static_cast<std::uint8_t>(bytes[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            c = (c << 6) | (n & 0x3F);
        }
        if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

std::string texte_affichable(std::string_view bytes) {
    if (utf8_valide(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        // Outside 0x80..0x9F a byte equals its code point, so only that range goes through the
        // table.
        append_utf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t{b});
    }
    return out;
}

} // namespace grivo
