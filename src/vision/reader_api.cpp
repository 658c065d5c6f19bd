#include "vision/reader_api.h"

#include "vision/book_of_reading.h"

namespace grivo::vision {

namespace {

SeriesReading series(const std::vector<std::string>& paths, const Instrument& in, Sens sens,
                     const SeriesOptions& options) {
    return read_series(paths, in, sens, options);
}

std::string counts(const Reading& r) {
    return r.counts_text();
}

} // namespace

const ReaderApi& linked_reader() {
    static const ReaderApi api{series, images_in_folder, instrument_from,
                               counts, book_file_of,     doubtful_line};
    return api;
}

} // namespace grivo::vision
