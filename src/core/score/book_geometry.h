#pragma once
// The picture of a book: every punch of the punch list placed on the cardboard in millimetres,
// as the run will make it, with the openings it cuts (single holes and slots), the bridges of
// cardboard left between two openings of one note, the intermediate stops, and the notes the
// scale lacks. Computed once per plan and settings; drawing and exporting only read it.
//
// Across the cardboard (x) a track lies at Val(Position(j)) x Val(Text11) mm from the edge;
// along it (y) the run stands with the punch covering punch steps s - h to s - h + p when the
// Y counter is s (h = p / 2 halves to even, p = Int(Val(Poincon) / pas_perfo_mm)), so the
// punch of step s is centred on (s - h + p / 2) x pas_perfo_mm mm, and the hole of a note
// starts where the note starts. The punch is taken square, Val(Poincon) mm each way.

#include "score/conversion.h"
#include "score/punch_list.h"
#include "score/step_walk.h"
#include "score/track_states.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace grivo::score {

struct BookSettings {
    double pas_perfo_mm = 0;           // Val(NbpasY) x Val(PasmotY)
    double duree_pas_ms = 0;           // ms of music per punch step, that of the conversion
    double Poincon = 0;                // punch size in mm
    double Text11 = 0;                 // mm of head travel per X motor step
    double PontY = 0;                  // bridge parameter in punch steps; 0: no bridges
    double pas_plis_mm = 0;            // folds of the cardboard every so many mm; 0: none
    std::vector<std::string> Note;     // texts of Note(1..NBTouches)
    std::vector<std::string> Position; // texts of Position(1..NBTouches)
    bool operator==(const BookSettings&) const = default;
};

// The settings as the fields of that name hold them (the window's or a parameter file's).
BookSettings book_settings_from(const FieldText& field, double duree_pas_ms);

struct BookTrack {
    int track = 0; // 1..63
    int note = -1; // MIDI note number of Note(track); -1 when it is none (0..127)
    double x_mm = 0;
    bool operator==(const BookTrack&) const = default;
};

struct Punch {
    int track = 0;
    long step = 0;
    int note = 0;
    double x_mm = 0, y_mm = 0; // centre of the punch
    bool at_stop = false;      // punched at an intermediate stop ("PASY")
    std::size_t opening = 0;   // index of the opening it belongs to
    bool operator==(const Punch&) const = default;
};

// One opening of the cardboard: the union of punches of one track that touch each other.
struct Opening {
    int track = 0;
    int note = 0;
    std::size_t first = 0, count = 0; // its punches: indices into punches_by_track
    double x_mm = 0;
    double y0 = 0, y1 = 0; // near and far edges along the cardboard
    bool slot() const { return count > 1; }
    bool operator==(const Opening&) const = default;
};

// Cardboard between two consecutive openings of one track set one bridge period apart or less
// (PontY > 0): the bridges the bridge rule leaves.
struct Bridge {
    int track = 0;
    double x_mm = 0;
    double y0 = 0, y1 = 0;
    bool operator==(const Bridge&) const = default;
};

// A "NOTE" entry whose note no track of the scale plays.
struct NoteHorsGamme {
    int note = 0;
    long step = 0;
    double temps_ms = 0; // (step - h) x duree_pas_ms: where the note starts in the piece
    bool operator==(const NoteHorsGamme&) const = default;
};

struct BookGeometry {
    std::string refus; // why there is no picture (French); empty when there is one
    bool ok() const { return refus.empty(); }

    double pas_mm = 0;       // pas_perfo_mm
    double duree_pas_ms = 0; // of the settings
    double punch_mm = 0;     // Val(Poincon)
    double x_step_mm = 0;    // Val(Text11): a head position compteur_X is at compteur_X x this
    double pas_plis_mm = 0;  // of the settings: the folds drawn, 0 for none
    int p = 0, h = 0;        // punch length in punch steps, and p / 2 halves to even
    long end_step = 0;       // E, the position of the last entry
    double length_mm = 0;    // E x pas_perfo_mm, the length of cardboard the conversion gives
    double width_mm = 0;     // the farthest track plus the margin of the nearest one
    double extent_mm = 0;    // down to the far edge of the last punch, at least length_mm

    std::vector<BookTrack> tracks;             // tracks 1..NBTouches
    std::vector<Punch> punches;                // in the order the run punches them (by step)
    std::vector<std::size_t> punches_by_track; // punch indices by track, then step
    std::vector<Opening> openings;             // by near edge
    std::vector<Bridge> bridges;               // by near edge
    std::vector<NoteHorsGamme> hors_gamme;     // in the order of the list
    double longest_opening_mm = 0;
    double longest_bridge_mm = 0;
    bool operator==(const BookGeometry&) const = default;
};

BookGeometry book_geometry(const PunchList& plan, const BookSettings& s);

// What a picture keeps so that the next one, of the same settings and a plan changed in
// places, walks again only from the last position kept before the first entry that changed,
// and only until its walk meets a position of the old walk past the last entry that changed
// with the same tracks and direction (the entries to come being the same, so is the rest of
// the walk); everything else comes from the old picture. Empty: the whole book is walked.
struct BookGeometryMemo {
    struct Reprise {
        std::size_t k = 0; // the walk about to read entry k
        ScanDirection sens = ScanDirection::Ascending;
        TrackStates pistes;
        std::size_t punches = 0; // punches made before
    };
    bool valide = false;
    BookSettings settings;
    std::vector<std::string> list;
    std::vector<Reprise> reprises; // by entry, some hundred entries apart
    std::vector<Punch> punches;
    std::vector<NoteHorsGamme> hors_gamme;
    std::vector<std::size_t> hors_gamme_k; // the entry of each
};

// The picture of `plan`, made from the one `memo` keeps where the plan is unchanged; `memo`
// then keeps this one. Equal to book_geometry(plan, s) in every element.
BookGeometry book_geometry(const PunchList& plan, const BookSettings& s, BookGeometryMemo& memo);

// y in mm of the centre of the punch made at Y counter `step`.
double punch_centre_mm(const BookGeometry& g, double step);
// The Y counter whose punch is centred at y mm (the inverse of punch_centre_mm).
double step_at_mm(const BookGeometry& g, double y_mm);
// Time in the piece of punch step `step`: (step - h) x duree_pas_ms.
double temps_du_pas_ms(const BookGeometry& g, double step);

struct IndexRange {
    std::size_t begin = 0, end = 0;
};
// Elements that may reach the band y0..y1 (mm): every one that does is inside the range.
IndexRange punches_between(const BookGeometry& g, double y0, double y1);
IndexRange openings_between(const BookGeometry& g, double y0, double y1);
IndexRange bridges_between(const BookGeometry& g, double y0, double y1);

// The punch whose square holds the point (x, y) in mm; the latest one when several do.
std::optional<std::size_t> punch_at(const BookGeometry& g, double x_mm, double y_mm);

// Number of punches made between Y counters `start` and `end` (the bounds of a run).
long punches_within(const BookGeometry& g, double start, double end);

// Index of the punch of track `track` at `step`, the first whose `taken` flag is false when
// several are (a run punching the same hole twice after a fault marks the same one again).
std::optional<std::size_t> punch_of(const BookGeometry& g, int track, long step,
                                    const std::vector<unsigned char>& taken);

// "1 mn 02,345 s": a time in the piece with its milliseconds.
std::string temps_texte(double ms, char decimal_separator);

} // namespace grivo::score
