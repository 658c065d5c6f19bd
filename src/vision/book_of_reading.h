#pragma once
// What a reading gives the rest of the program: its notes as the book's notes, the book file
// of them (the file `grivo-cli lire` and the window write), and the lines that tell the
// operator where the doubtful holes are. Plain numbers: no image here.

#include "score/book_file.h"
#include "score/book_notes.h"
#include "score/conversion.h"
#include "vision/reading.h"

#include <string>
#include <vector>

namespace grivo::vision {

// The notes of the reading on the scale's tracks, as the planner's notes: each from the first
// punch step of its openings to the last. A note on a track that plays none is left out (it is
// listed among the doubtful holes).
std::vector<score::BookNote> notes_of(const Reading& r, const score::ConversionSettings& s,
                                      char separator);

// The book file of the reading for the instrument of `field` (the name `instrument` written in
// its description), or the book file's refusal.
score::LivreMidi book_file_of(const Reading& r, const score::FieldText& field, char separator,
                              const std::string& instrument);

// "trou entre deux pistes : piste 5, pas 120 à 121, à 34,5 mm du bord et 512,3 mm du début";
// of a series (more than one name), the image it was seen in after it ("image 2, pli2.png").
std::string doubtful_line(const DoubtfulHole& d, const std::vector<std::string>& names,
                          char separator);

} // namespace grivo::vision
