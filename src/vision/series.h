#pragma once
// A long book read from a series of images in the book's order (scans of its folds, or
// photos), each overlapping the one before by 20 mm or more: each image read alone, the images
// joined by their holes, the book made of them. The images are read two or more at a time;
// a caller follows the reading and may stop it.

#include "vision/image_file.h"
#include "vision/instrument.h"
#include "vision/reading.h"
#include "vision/stitch.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace grivo::vision {

struct SeriesOptions {
    // Called on the caller's thread as the images are read (`done` of `total`; images read
    // while the caller was being told count in the next call), before the reading returns.
    std::function<void(int done, int total)> progress;
    // Set from anywhere to stop the reading: the images being read finish, no other starts,
    // and the reading returns Echec::Interrompue.
    const std::atomic<bool>* stop = nullptr;
    int threads =
        0; // images read at a time; 0: one for each processor the program may use, 4 at most
    ImageLimits limits;
};

struct SeriesReading {
    // The whole book, or the refusal: an image that cannot be read or shows no cardboard (its
    // name and place in the series in the reason, the kind of its refusal), a join that cannot
    // be made (Echec::Jonction, the two images named and the place along the book).
    Reading book;
    std::vector<std::string> names; // of the images, as the reasons and the remarks give them
    std::vector<Reading> images;    // each image's own reading (places in its own pixels)
    std::vector<long> offsets;      // punch steps from the book's start to each image's start
    std::vector<Join> joins;        // joins[k]: image k + 1 after image k
    int failed = -1;                // the image refused, or the earlier of the join refused
};

// Reads the book in the image files `paths`, in that order, for the instrument, the start of
// the book where `sens` says in every image.
SeriesReading read_series(const std::vector<std::string>& paths, const Instrument& instrument,
                          Sens sens, const SeriesOptions& options = {});

// The images of a folder in the order of their names, numbers in names read as numbers
// ("pli2" before "pli10"): its regular files named .png, .jpg, .jpeg, .tif or .tiff in any
// case, none hidden.
std::vector<std::string> images_in_folder(const std::string& folder);

} // namespace grivo::vision
