#pragma once
// A book read in several images, each overlapping the one before: two images that follow each
// other are joined where the holes both show fall on the same tracks at the same punch steps
// (the pattern of the holes along the book, not the look of the cardboard), then every hole
// seen twice is made one. Plain numbers: the images are read already.

#include "vision/instrument.h"
#include "vision/reading.h"

#include <vector>

namespace grivo::vision {

// The least overlap of two images that follow each other.
inline constexpr double kLeastOverlapMm = 20;

enum class Jonction {
    Faite,      // joined
    SansTrous,  // too few holes seen whole where the two images could overlap
    Differente, // no overlap of 20 mm or more where the holes of both agree
    Ambigue,    // they agree at two places apart
};

struct Join {
    Jonction kind = Jonction::Differente;
    long offset = 0;       // punch steps of the later image's start after the earlier's start
    double overlap_mm = 0; // the cardboard both show
    int matched = 0;       // openings seen whole in both
    bool ok() const { return kind == Jonction::Faite; }
};

// How `later` follows `earlier`, each read alone (its steps from the start of the cardboard it
// shows): the offset at which the openings each should see of the other are there, on their
// tracks within a punch step at each end, at least three of them, the images overlapping by
// kLeastOverlapMm or more.
Join join_of(const Reading& earlier, const Reading& later, const Instrument& in);

// The book of `images`, image k starting `offsets[k]` punch steps after the first: their
// openings (an opening seen in two images once, with the ends that are not cut by an image's
// edge), doubtful holes and folds at the book's steps and places (each seen twice once), then
// the notes and the punches. The flags and the edges found are the first image's, the length
// the whole book's; `images` must all be read.
Reading stitched(const std::vector<Reading>& images, const std::vector<long>& offsets,
                 const Instrument& in);

} // namespace grivo::vision
