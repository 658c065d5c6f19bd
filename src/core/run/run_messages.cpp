#include "run/run_messages.h"

namespace grivo::run {

std::string apercu(std::string_view text) {
    constexpr std::size_t kLongest = 40;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < kLongest; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        out += c < 0x20 || c == 0x7f ? '?' : text[i];
    }
    if (text.size() > kLongest) out += "...";
    return out;
}

} // namespace grivo::run
