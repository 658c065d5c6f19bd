#pragma once
// The reading of images as the window calls it: a table of the functions it uses. The window
// takes it from the module grivo-lecture.so, loaded only when it reads a book, so that the
// window itself never loads OpenCV and its codecs; a program linked with the library takes it
// from linked_reader(). The types are plain: nothing of them calls the library.

#include "score/book_file.h"
#include "score/conversion.h"
#include "vision/instrument.h"
#include "vision/reading.h"
#include "vision/series.h"

#include <string>
#include <vector>

namespace grivo::vision {

struct ReaderApi {
    SeriesReading (*read_series)(const std::vector<std::string>& paths, const Instrument& in,
                                 Sens sens, const SeriesOptions& options);
    std::vector<std::string> (*images_in_folder)(const std::string& folder);
    Instrument (*instrument_from)(const score::FieldText& field);
    std::string (*counts_text)(const Reading& r);
    score::LivreMidi (*book_file_of)(const Reading& r, const score::FieldText& field,
                                     char separator, const std::string& instrument);
    std::string (*doubtful_line)(const DoubtfulHole& d, const std::vector<std::string>& names,
                                 char separator);
    // The image at `path` as the reader decodes it, in grey, scaled to at most `longest` pixels
    // a side: its rows (`width` bytes each); empty when it cannot be read. `scale` is the
    // factor from the image's pixels to these.
    std::vector<unsigned char> (*preview)(const std::string& path, int longest, int& width,
                                          int& height, double& scale);
};

// The table of the library this program is linked with.
const ReaderApi& linked_reader();

} // namespace grivo::vision

// The entry point of the module: its table.
extern "C" const grivo::vision::ReaderApi* grivo_reader_api();
