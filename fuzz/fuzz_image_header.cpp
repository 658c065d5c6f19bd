// Feeds arbitrary bytes to the image header reader that stands before every decoder: it must
// never read outside the bytes, and what it accepts must be inside them.
#include "vision/image_header.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const grivo::vision::ImageHeader h = grivo::vision::read_image_header(bytes);
    if (h.ok() && (!h.complete || h.width == 0 || h.height == 0)) std::abort();
    if (!h.ok() && h.refus.empty()) std::abort();
    return 0;
}
