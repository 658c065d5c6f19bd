#pragma once
// What an image file says of itself before it is decoded: its format (PNG, JPEG or TIFF, told
// by its first bytes), the size it claims, and whether the file holds all the data its
// structure announces. Read from the bytes alone, so that a file that lies about its size or
// was cut short is refused before any decoder allocates for it.

#include <cstdint>
#include <string>
#include <string_view>

namespace grivo::vision {

enum class ImageFormat { Inconnu, Png, Jpeg, Tiff };

// "PNG", "JPEG", "TIFF"; "" for Inconnu.
const char* format_name(ImageFormat f);

struct ImageHeader {
    ImageFormat format = ImageFormat::Inconnu;
    std::uint64_t width = 0, height = 0; // as the header claims them
    bool complete = false;               // every chunk, segment or strip is inside the file
    std::string refus;                   // French, why the file cannot be an image to read
    bool ok() const { return refus.empty(); }
};

// The header of the image held in `bytes`. Refused: an unknown format, a header cut short, a
// size of 0, a structure that runs past the end of the file (a truncated file), and the
// variants no decoder here reads (BigTIFF).
ImageHeader read_image_header(std::string_view bytes);

} // namespace grivo::vision
