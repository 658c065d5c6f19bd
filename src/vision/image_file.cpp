/*
 * Turns image bytes, or a file on disk, into a grey picture, with the cheap refusals first. The
 * path route checks the file's size, reads it under a cap and hands the bytes to the in-memory
 * route, which parses the header, holds the claimed size against the limits and only then calls
 * OpenCV. A failure leaves `refus` set and no picture.
 */
#include "vision/image_file.h"

#include "app/regular_file.h"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>

#include <new>

namespace grivo::vision {

namespace {

std::string millions(std::uint64_t n) {
    return std::to_string(n / 1'000'000) + " millions";
}

// The decoders' own notes go nowhere: a refusal is told by the reader, in French.
void silence_opencv() {
    // The initialiser of a static runs once, on the first decode to get this far; the level it
    // sets holds for OpenCV in the whole process.
    static const bool done = [] {
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
        return true;
    }();
    (void)done;
}

} // namespace

DecodedImage decode_image(std::string_view bytes, const ImageLimits& limits) {
    DecodedImage out;
    const ImageHeader h = read_image_header(bytes);
    out.format = h.format;
    if (!h.ok()) {
        out.refus = h.refus;
        return out;
    }
    // The area is tested as well as the sides: 60 000 × 2 000 has allowed sides but makes 120
    // million points, above the default 80 million.
    if (h.width > limits.max_side || h.height > limits.max_side ||
        h.width * h.height > limits.max_pixels) {
        out.refus = "Image trop grande : " + std::to_string(h.width) + " × " +
                    std::to_string(h.height) + " points annoncés, au plus " +
                    millions(limits.max_pixels) + " de points et " +
                    std::to_string(limits.max_side) + " points de côté";
        return out;
    }
    silence_opencv();
    try {
        // A header laid over the caller's bytes, not a copy: they must outlive the imdecode call,
        // which only reads them, hence the const_cast.
        const cv::Mat data(1, static_cast<int>(bytes.size()), CV_8U,
                           const_cast<char*>(bytes.data()));
        out.grey = cv::imdecode(data, cv::IMREAD_GRAYSCALE);
    } catch (const cv::Exception&) {
        out.grey.release();
    } catch (const std::bad_alloc&) {
        out.grey.release();
    }
    if (out.grey.empty() || out.grey.type() != CV_8UC1) {
        out.grey.release();
        out.refus = std::string("Image illisible : le décodage ") + format_name(h.format) +
                    " a échoué (fichier endommagé ou variante non prise en charge)";
        return out;
    }
    // The decoder reads the size from the same header; a size it reads otherwise is refused.
    const auto w = static_cast<std::uint64_t>(out.grey.cols);
    const auto hh = static_cast<std::uint64_t>(out.grey.rows);
    // Both orders pass because a JPEG's orientation may turn the picture: a header of 300 × 200
    // can decode to 200 × 300.
    if (!((w == h.width && hh == h.height) || (w == h.height && hh == h.width))) {
        out.grey.release();
        out.refus = "Image illisible : la taille décodée diffère de celle de l'en-tête";
    }
    return out;
}

DecodedImage read_image_file(const std::string& path, const ImageLimits& limits) {
    DecodedImage out;
    {
        RegularFile f(path);
        if (!f.is_open()) {
            out.refus =
                "Image illisible : impossible d'ouvrir " + path + " (" + f.refusal_text() + ")";
            return out;
        }
        if (static_cast<std::uint64_t>(f.size()) > limits.max_bytes) {
            out.refus = "Image trop grande : le fichier " + path + " dépasse " +
                        std::to_string(limits.max_bytes >> 20) + " Mo";
            return out;
        }
    }
    // The cap is one byte above the limit, so that a file grown since the size check can still
    // show as too large below.
    const FileBytes file = read_regular_file(path, static_cast<std::size_t>(limits.max_bytes) + 1);
    if (!file.ok) {
        out.refus = "Image illisible : impossible de lire " + path + " (" + file.why + ")";
        return out;
    }
    if (file.bytes.size() > limits.max_bytes) {
        out.refus = "Image trop grande : le fichier " + path + " dépasse " +
                    std::to_string(limits.max_bytes >> 20) + " Mo";
        return out;
    }
    return decode_image(file.bytes, limits);
}

} // namespace grivo::vision
