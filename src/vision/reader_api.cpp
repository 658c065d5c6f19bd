/*
 * Fills the table of functions a window calls to read books: library functions directly, small
 * adapters where a plain function is needed, and a preview that hands out bare grey bytes.
 */
#include "vision/reader_api.h"

#include "vision/book_of_reading.h"
#include "vision/image_file.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace grivo::vision {

namespace {

SeriesReading series(const std::vector<std::string>& paths, const Instrument& in, Sens sens,
                     const SeriesOptions& options) {
    return read_series(paths, in, sens, options);
}

std::string counts(const Reading& r) {
    return r.counts_text();
}

std::vector<unsigned char> preview(const std::string& path, int longest, int& width, int& height,
                                   double& scale) {
    const DecodedImage image = read_image_file(path);
    width = height = 0;
    scale = 1;
    if (!image.ok() || image.grey.empty()) return {};
    cv::Mat shown = image.grey;
    const int side = std::max(shown.cols, shown.rows);
    if (side > longest) {
        scale = static_cast<double>(longest) / side;
        cv::resize(image.grey, shown, cv::Size(), scale, scale, cv::INTER_AREA);
        // The width shown is a whole number, so the factor is taken again from it: 1000 by 3000
        // pixels with longest 800 give 267 columns, hence 0.267 instead of 0.2667.
        scale = static_cast<double>(shown.cols) / image.grey.cols;
    }
    width = shown.cols;
    height = shown.rows;
    std::vector<unsigned char> rows(static_cast<std::size_t>(width) * height);
    // Row by row, since a cv::Mat may pad its rows while the caller expects them packed.
    for (int y = 0; y < height; ++y)
        std::copy_n(shown.ptr<unsigned char>(y), width, rows.data() + std::size_t(y) * width);
    return rows;
}

} // namespace

const ReaderApi& linked_reader() {
    // In the order of the fields of ReaderApi.
    static const ReaderApi api{series,       images_in_folder, instrument_from, counts,
                               book_file_of, doubtful_line,    preview};
    return api;
}

} // namespace grivo::vision
