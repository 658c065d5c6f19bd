/*
 * Tells an image's format from its first bytes, then walks that format's structure to find the
 * claimed size and to check that the announced data fits in the file. PNG is followed chunk by
 * chunk, JPEG segment by segment and through its scans, TIFF through its first directory to the
 * strips or tiles. No pixel is decoded and no checksum verified. The walkers share one habit: a
 * length read from the file is compared with the bytes that remain before the position moves, so
 * that the unsigned subtractions cannot wrap.
 */
#include "vision/image_header.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace grivo::vision {

namespace {

constexpr const char* kPasUneImage =
    "Image illisible : le fichier n'est pas une image PNG, JPEG ou TIFF";
constexpr const char* kTailleNulle = "Image illisible : l'image annonce une taille nulle";

std::string tronque(const char* format) {
    return std::string("Image illisible : fichier ") + format +
           " tronqué (ses données s'arrêtent avant la fin de l'image)";
}

// The cast to unsigned char comes first because char may be signed: 0xFF would otherwise widen to
// 0xFFFFFFFF and spoil the other bytes. Nothing is bounds-checked here; the caller must have made
// sure that four bytes exist at `at`.
std::uint32_t be32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

std::uint32_t be16(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1]));
}

unsigned char byte(std::string_view b, std::size_t at) {
    return static_cast<unsigned char>(b[at]);
}

// Chunks from the signature on: IHDR first, IEND last, each inside the file.
ImageHeader png(std::string_view b) {
    ImageHeader h;
    h.format = ImageFormat::Png;
    // The signature (8), the length and type of the first chunk (4 + 4) and the 13 bytes of IHDR
    // make the 29 bytes needed before the size can be read.
    if (b.size() < 8 + 8 + 13 || b.substr(12, 4) != "IHDR" || be32(b, 8) != 13) {
        h.refus = "Image illisible : l'en-tête PNG est incomplet";
        return h;
    }
    h.width = be32(b, 16);
    h.height = be32(b, 20);
    std::size_t at = 8;
    while (true) {
        // A chunk takes 12 bytes besides its data: length, type and CRC. `at` stays within the
        // file, and even an empty chunk moves it on by 12, so the loop ends. IHDR, with 13 bytes
        // of data, takes it from 8 to 33.
        if (b.size() - at < 12) {
            h.refus = tronque("PNG");
            return h;
        }
        const std::uint64_t length = be32(b, at);
        const std::string_view type = b.substr(at + 4, 4);
        if (length > b.size() - at - 12) {
            h.refus = tronque("PNG");
            return h;
        }
        at += 12 + static_cast<std::size_t>(length);
        if (type == "IEND") break;
    }
    h.complete = true;
    return h;
}

// The start-of-frame markers, which carry the size. The three values left out of the range are
// Huffman tables (C4), a reserved marker (C8) and arithmetic coding conditioning (CC).
bool is_sof(unsigned char m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Segments up to the first scan, then the coded data scanned for the markers between scans
// and the end of image: the file is whole when the end-of-image marker is reached.
ImageHeader jpeg(std::string_view b) {
    ImageHeader h;
    h.format = ImageFormat::Jpeg;
    const std::string cut = tronque("JPEG");
    std::size_t at = 2;
    bool in_scan = false, sized = false;
    while (true) {
        if (in_scan) {
            // Coded data: 0xFF is followed by 0x00 (a stuffed byte), a restart marker or a fill
            // byte; any other marker ends the scan.
            while (at + 1 < b.size() && !(byte(b, at) == 0xFF && byte(b, at + 1) != 0x00 &&
                                          !(byte(b, at + 1) >= 0xD0 && byte(b, at + 1) <= 0xD7) &&
                                          byte(b, at + 1) != 0xFF))
                ++at;
            if (at + 1 >= b.size()) {
                h.refus = cut;
                return h;
            }
            // Back to reading segments: a progressive file may put tables here and then open
            // another scan.
            in_scan = false;
        }
        while (at < b.size() && byte(b, at) == 0xFF && at + 1 < b.size() && byte(b, at + 1) == 0xFF)
            ++at; // fill bytes
        if (at + 1 >= b.size()) {
            // `sized` picks the message: once the size is known the file counts as cut short,
            // before that its header as incomplete.
            h.refus = sized ? cut : "Image illisible : l'en-tête JPEG est incomplet";
            return h;
        }
        if (byte(b, at) != 0xFF) {
            h.refus = "Image illisible : la structure du fichier JPEG est invalide";
            return h;
        }
        const unsigned char m = byte(b, at + 1);
        at += 2;
        if (m == 0xD9) {
            if (!sized) {
                h.refus = "Image illisible : l'en-tête JPEG est incomplet";
                return h;
            }
            h.complete = true;
            return h;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue; // markers without a length
        if (b.size() - at < 2) {
            h.refus = sized ? cut : "Image illisible : l'en-tête JPEG est incomplet";
            return h;
        }
        // The length counts its own two bytes, so less than 2 is impossible and 2 means an empty
        // segment.
        const std::size_t length = be16(b, at);
        if (length < 2 || length > b.size() - at) {
            h.refus = sized ? cut : "Image illisible : l'en-tête JPEG est incomplet";
            return h;
        }
        if (is_sof(m) && !sized) {
            if (length < 8) {
                h.refus = "Image illisible : l'en-tête JPEG est incomplet";
                return h;
            }
            // After the length (2 bytes) and the sample precision (1) come the height, then the
            // width. Only the first frame header counts.
            h.height = be16(b, at + 3);
            h.width = be16(b, at + 5);
            sized = true;
        }
        if (m == 0xDA) {
            if (!sized) {
                h.refus = "Image illisible : l'en-tête JPEG est incomplet";
                return h;
            }
            in_scan = true;
        }
        // Skipping by length lands on the next marker, and keeps the end-of-image marker of a
        // thumbnail embedded in a segment from being taken for the file's own.
        at += length;
    }
}

// The first directory of a classic TIFF: its size, and every strip or tile inside the file.
class Tiff {
public:
    // Needs a non-empty view, and read() needs the 8 header bytes; read_image_header checks for
    // both.
    explicit Tiff(std::string_view b) : b_(b), little_(b[0] == 'I') {}

    ImageHeader read() {
        ImageHeader h;
        h.format = ImageFormat::Tiff;
        const std::uint32_t version = u16(2);
        if (version == 43) {
            h.refus = "Image illisible : les fichiers BigTIFF ne sont pas pris en charge";
            return h;
        }
        // Only two letters led here, so any text that begins with II or MM arrives too: it is
        // refused as no image rather than as a bad TIFF.
        if (version != 42) {
            h.format = ImageFormat::Inconnu;
            h.refus = kPasUneImage;
            return h;
        }
        const std::uint32_t ifd = u32(4);
        if (ifd < 8) {
            h.refus = "Image illisible : l'en-tête TIFF est incomplet";
            return h;
        }
        if (ifd > b_.size() - 2) { // the directory lies past the end
            h.refus = tronque("TIFF");
            return h;
        }
        const std::uint32_t count = u16(ifd);
        // Entries take 12 bytes each after the 2-byte count. The product is made in 64 bits, and
        // the link to a next directory is not required to be there.
        if (count * 12ull > b_.size() - ifd - 2) {
            h.refus = tronque("TIFF");
            return h;
        }
        std::optional<std::vector<std::uint32_t>> offsets, counts, tile_offsets, tile_counts;
        std::uint64_t tile_w = 0, tile_h = 0;
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::size_t e = ifd + 2 + 12 * static_cast<std::size_t>(k);
            const std::uint32_t tag = u16(e);
            std::optional<std::vector<std::uint32_t>> v = values(e);
            if (!v) {
                h.refus = tronque("TIFF");
                return h;
            }
            // Taken before `v` is moved from below. An entry of another type than SHORT or LONG
            // gives 0, so a width stored that way ends as a size of 0.
            const std::uint64_t first = v->empty() ? 0 : v->front();
            if (tag == 256) h.width = first;
            if (tag == 257) h.height = first;
            if (tag == 322) tile_w = first;
            if (tag == 323) tile_h = first;
            if (tag == 273)
                offsets = std::move(v);
            else if (tag == 279)
                counts = std::move(v);
            else if (tag == 324)
                tile_offsets = std::move(v);
            else if (tag == 325)
                tile_counts = std::move(v);
        }
        // When both kinds are present the tiles win and the strips are not checked.
        const bool tiled = tile_offsets.has_value();
        const auto& o = tiled ? tile_offsets : offsets;
        const auto& c = tiled ? tile_counts : counts;
        if (!o || !c || o->size() != c->size() || o->empty()) {
            h.refus = "Image illisible : la structure du fichier TIFF est incomplète";
            return h;
        }
        // A tile far larger than the image would make its decoder allocate for nothing.
        if (tiled &&
            (tile_w == 0 || tile_h == 0 || tile_w > h.width + 16 || tile_h > h.height + 16)) {
            h.refus = "Image illisible : les tuiles du fichier TIFF sont invalides";
            return h;
        }
        // Compared by subtraction, since offset + count could wrap in 32 bits. In a file of 1000
        // bytes, offset 900 with count 100 passes and count 101 is refused.
        for (std::size_t k = 0; k < o->size(); ++k)
            if ((*o)[k] > b_.size() || (*c)[k] > b_.size() - (*o)[k]) {
                h.refus = tronque("TIFF");
                return h;
            }
        h.complete = true;
        return h;
    }

private:
    std::uint32_t u16(std::size_t at) const {
        const std::uint32_t a = byte(b_, at), b = byte(b_, at + 1);
        return little_ ? a | b << 8 : a << 8 | b;
    }
    std::uint32_t u32(std::size_t at) const {
        return little_ ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    }
    // The SHORT or LONG values of the entry at `e` (none for other types); nullopt when they
    // lie outside the file.
    std::optional<std::vector<std::uint32_t>> values(std::size_t e) const {
        const std::uint32_t type = u16(e + 2);
        const std::uint64_t n = u32(e + 4);
        std::vector<std::uint32_t> out;
        if (type != 3 && type != 4) return out;
        const std::uint64_t size = type == 3 ? 2 : 4;
        std::size_t at = e + 8;
        // Up to 4 bytes of values sit in the entry itself; beyond that the field holds their
        // offset. Two SHORTs (4 bytes) are read in place, three (6 bytes) elsewhere.
        if (n * size > 4) {
            at = u32(e + 8);
            if (at > b_.size() || n * size > b_.size() - at) return std::nullopt;
        }
        out.reserve(static_cast<std::size_t>(n));
        for (std::uint64_t k = 0; k < n; ++k)
            out.push_back(type == 3 ? u16(at + static_cast<std::size_t>(k * size))
                                    : u32(at + static_cast<std::size_t>(k * size)));
        return out;
    }

    // Not owned: the file's bytes must outlive this reader. The header it returns keeps no view of
    // them.
    std::string_view b_;
    bool little_;
};

} // namespace

const char* format_name(ImageFormat f) {
    switch (f) {
    case ImageFormat::Png:
        return "PNG";
    case ImageFormat::Jpeg:
        return "JPEG";
    case ImageFormat::Tiff:
        return "TIFF";
    case ImageFormat::Inconnu:
        break;
    }
    return "";
}

ImageHeader read_image_header(std::string_view b) {
    ImageHeader h;
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8))
        h = png(b);
    else if (b.size() >= 3 && byte(b, 0) == 0xFF && byte(b, 1) == 0xD8 && byte(b, 2) == 0xFF)
        h = jpeg(b);
    else if (b.size() >= 8 && (b.substr(0, 2) == "II" || b.substr(0, 2) == "MM"))
        h = Tiff(b).read();
    else
        h.refus = kPasUneImage;
    // Asked only when nothing was refused before, so that the first reason found is the one
    // reported.
    if (h.ok() && (h.width == 0 || h.height == 0)) h.refus = kTailleNulle;
    return h;
}

} // namespace grivo::vision
