#pragma once
// An image file read within bounds: the file's size and the size its header claims are checked
// before anything is decoded, so that a lying or truncated file is refused with a French
// message at a cost bounded by the limits, and only PNG, JPEG and TIFF reach a decoder.

#include "vision/image_header.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace grivo::vision {

struct ImageLimits {
    std::uint64_t max_bytes = 400ull << 20; // of the file
    std::uint64_t max_pixels = 80'000'000;  // width x height
    std::uint64_t max_side = 60'000;        // width or height
};

struct DecodedImage {
    cv::Mat grey; // 8-bit, one channel, as a viewer shows it (a JPEG's orientation applied)
    ImageFormat format = ImageFormat::Inconnu;
    std::string refus; // French, why there is no image
    bool ok() const { return refus.empty(); }
};

// The image held in `bytes`.
DecodedImage decode_image(std::string_view bytes, const ImageLimits& limits = {});
// The image file at `path` (a regular file only).
DecodedImage read_image_file(const std::string& path, const ImageLimits& limits = {});

} // namespace grivo::vision
