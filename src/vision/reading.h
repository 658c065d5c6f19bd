#pragma once
// A book read from one flat scan or one photo of its cardboard (one fold, or a whole short
// book; a longer one is read from a series, series.h): the cardboard's two edges fix the scale
// (and a photo's projection), the instrument's tracks place the holes, and the holes
// become openings on the tracks (first and last punch step), then notes. What the reader could
// not tell is listed as "trous douteux" with its place, for the operator to confirm or delete.
//
// The result holds plain numbers only, so that a command or a window shows it without the
// image library: the notes of the book, the doubtful holes, the counts of the message and, for
// a preview, what was found drawn in the image's own pixels.

#include "vision/image_file.h"
#include "vision/instrument.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace grivo::vision {

// Where the start of the book lies in the image: the direction of travel cannot be read from
// the holes.
enum class Sens { DebutEnHaut, DebutEnBas, DebutAGauche, DebutADroite };

// "debut-en-haut", "debut-en-bas", "debut-a-gauche", "debut-a-droite"; false for anything else.
bool sens_from(std::string_view text, Sens& out);
const char* sens_text(Sens s);

// Why there is no reading; the command line's status follows from it.
enum class Echec {
    Aucun,
    Image,      // the file is no image that can be read (status 1)
    Reglages,   // the instrument's settings cannot read a book (status 2)
    Carton,     // no cardboard found in the image (status 2)
    Jonction,   // of a series: two images that follow each other cannot be joined (status 2)
    Interrompue // of a series: the reading was stopped by its caller
};

struct ImagePoint {
    double x = 0, y = 0; // pixels of the image as stored, before any turn of the direction
};

// One opening read on a track: a hole or a slot, from its first to its last punch step.
struct OpeningRead {
    int track = 0; // 1..NBTouches
    long first = 0, last = 0;
    double y0_mm = 0, y1_mm = 0; // its near and far edges along the book, as seen
    bool cut = false; // it reaches where the cardboard seen begins or ends: not seen whole
    bool cut_start = false, cut_end = false; // so at its near end, at its far end
    int image = 0;                           // of a series: the image it was read in (0..)
    std::array<ImagePoint, 4> corners; // in the image: near left, near right, far right, far left
};

// One note: the openings of a track that the bridge rule joins (two openings whose punches
// are no farther apart than the bridge period, PontY > 0), from the first punch step of the
// first to the last punch step of the last.
struct NoteRead {
    int track = 0;
    int note = -1; // MIDI number of Note(track); -1 when the track plays none
    long first = 0, last = 0;
    int openings = 0;
};

enum class Doute {
    EntrePistes,  // a hole between two tracks, or off its track's axis
    TropCourt,    // on a track, shorter along the book than the punch
    TropEtroit,   // on a track, narrower across than the punch
    Forme,        // a shape that is not clearly a hole (larger than one, irregular)
    PisteSansNote // a hole on a track whose Note(j) is none: no book can hold it
};

// "trou entre deux pistes", ...: what the operator is told.
const char* doute_text(Doute d);

struct DoubtfulHole {
    Doute kind = Doute::Forme;
    double x_mm = 0, y_mm = 0; // its centre: across from the reference edge, along the book
    double w_mm = 0, h_mm = 0; // its extent across and along
    int track = 0;             // the nearest track
    long first = 0, last = 0;  // the punch steps it would be on that track
    std::array<ImagePoint, 4> corners;
    int image = 0; // of a series: the image it was seen in (0..)
};

struct FoldRead {
    double y_mm = 0; // along the book
    ImagePoint a, b; // the line across, in the image
    int image = 0;   // of a series: the image it was seen in (0..)
};

struct EdgeRead {
    ImagePoint a, b;     // the edge's line from the start of the cardboard seen to its end
    bool torn = false;   // the edge is not straight along much of the length
    double straight = 0; // the share of the length along which it is straight (0..1)
};

struct TrackLine {
    int track = 0;
    ImagePoint a, b;
    // The punch steps (with their fractions) from which to which the image shows the track;
    // from after to when nowhere.
    double from_step = 0, to_step = -1;
};

struct Reading {
    Echec echec = Echec::Aucun;
    std::string refus; // French, why there is no reading
    bool ok() const { return echec == Echec::Aucun; }

    // The book, in punch steps from its start (from the start of the cardboard when the image
    // shows it, else from the first row of cardboard in the image).
    std::vector<OpeningRead> openings;  // by track, then first step
    std::vector<NoteRead> notes;        // by first step, then track
    std::vector<DoubtfulHole> doubtful; // by place along the book
    std::vector<FoldRead> folds;        // by place along the book
    long punches = 0;                   // holes the run punches for these openings
    double end_step = 0; // the punch step (with its fraction) at the last row of cardboard seen

    // "12 ouvertures lues (40 trous), 1 douteuse".
    std::string counts_text() const;

    // What was found, for the preview and for the operator.
    bool start_seen = false;  // the start of the cardboard is in the image
    bool mirrored = false;    // the image shows the cardboard from its back
    bool mirror_known = true; // false: the scale is the same seen from both edges
    bool light_holes = false; // the holes show lighter than the cardboard
    double angle_deg = 0;     // the cardboard's slant in the image, after the turn of `sens`
    double dpi = 0;           // pixels per inch found from the cardboard's width
    double length_mm = 0;     // of the cardboard seen
    EdgeRead left, right;     // as seen with the start up: the edge on the left, on the right
    std::vector<TrackLine> tracks;
    std::vector<std::string> remarks; // French notes on the reading (a torn edge ...)
};

// Reads the book in the image file at `path` for the instrument, the start of the book where
// `sens` says.
Reading read_book(const std::string& path, const Instrument& instrument, Sens sens,
                  const ImageLimits& limits = {});
// The same on an image already decoded.
Reading read_book(const DecodedImage& image, const Instrument& instrument, Sens sens);

} // namespace grivo::vision
