#pragma once
// What a book maker checks before cutting a book: notes merged, thin bridges, notes outside the
// scale and holes on the folds of the cardboard. Pure functions over the note events of a
// conversion and over the book's geometry.
//
// Notes merged: two notes of one track whose openings touch or overlap at the punch size (no
// cardboard left between them), so that the organ reads one long note and the repeated note is
// lost. With `last` the last punch step of the earlier note and `first` the first punch step of
// the later one, the punches are squares of Poincon mm centred (step - h + p / 2) x pas_perfo_mm
// along the cardboard, so the cardboard left between the two openings is
//     pont = (first - last) x pas_perfo_mm - Poincon   (mm)
// and the notes are merged when pont <= 0.
//
// Thin bridge: cardboard left between the openings of two different notes of a track thinner
// than the bridge planner's minimum (Text14, "Mini"): 0 < pont < Mini. Such a bridge tears.
//
// The notes of a track are taken in the order of their first punch, each against the farthest
// last punch of the notes before it on that track (a note inside a longer one is merged with
// it). The bridges the bridge rule (PontY) leaves inside one long note lie between the holes of
// one note, not between two notes: they are never flagged. A merged pair the arrangement could
// not separate (score/arrangement.h) is inseparable.
//
// Percussion on the melody: a note of channel 10 (the drums in General MIDI) on a track that is
// not one of the instrument's drum tracks (the tracks its [percussion] names): a drum punched as
// a melody note. Counted whatever the choices, as every check.

#include "score/book_geometry.h"
#include "score/touching_openings.h"

#include <string>
#include <vector>

namespace grivo::score {

struct CheckSettings {
    double pas_perfo_mm = 0;                 // Val(NbpasY) x Val(PasmotY)
    double Poincon = 0;                      // punch size in mm
    double Mini = 0;                         // Text14, the thinnest bridge wanted, mm
    std::vector<double> scale;               // Val(Note(1..NBTouches))
    std::vector<int> pistes_percussion = {}; // the drum tracks (1..NBTouches), the instrument's
};

// The settings as the fields of that name hold them.
CheckSettings check_settings_from(const FieldText& field);

// The cardboard between two notes and whether they are merged: pont_entre_notes_mm and
// notes_fusionnees (score/touching_openings.h).
bool pont_trop_fin(long last, long first, double pas_perfo_mm, double Poincon, double Mini);

enum class CheckKind { NotesFusionnees, PontTropFin, PercussionMelodie };

// The later note of a merged pair or of a thin bridge.
struct NoteCheck {
    CheckKind kind = CheckKind::NotesFusionnees;
    int track = 0;            // 1..NBTouches
    int note = 0;             // MIDI note number
    long step = 0;            // first punch step of the later note
    long previous_last = 0;   // last punch step of the note before it
    double temps_ms = 0;      // start of the later note in the piece
    double pont_mm = 0;       // cardboard left between the two (0 or less when merged)
    bool inseparable = false; // merged, and the arrangement could not separate them
};

struct NoteHors {
    int note = 0;
    long step = 0;
    double temps_ms = 0;
};

struct BookChecks {
    std::vector<NoteCheck> fusions;     // by track, then step
    std::vector<NoteCheck> ponts;       // by track, then step
    std::vector<NoteHors> hors_gamme;   // notes no track plays, in the order of the listing
    std::vector<NoteCheck> percussions; // drums on a melody track, by track, then step
};

// Every track plays the events of its note (two tracks of one note both do).
BookChecks verifications(const std::vector<NoteEvent>& events, const CheckSettings& s);

// The drums on melody tracks alone (part of verifications).
std::vector<NoteCheck> percussions_sur_melodie(const std::vector<NoteEvent>& events,
                                               const CheckSettings& s);

// The checks counted.
struct Decompte {
    std::size_t fusions = 0, inseparables = 0, ponts = 0, hors_gamme = 0, sur_plis = 0,
                percussions = 0;
    bool operator==(const Decompte&) const = default;
};
Decompte decompte(const BookChecks& c, std::size_t sur_plis = 0);

// Folds of a book folded in a zig-zag every `pas_plis_mm` from its start: the fold lines down
// to `extent_mm`, and the openings one of them crosses (a fold through a hole weakens it).
std::vector<double> plis(double pas_plis_mm, double extent_mm);

struct TrouSurPli {
    int track = 0;
    int note = -1;
    long step = 0;       // first punch of the opening
    double pli_mm = 0;   // the fold through it
    double temps_ms = 0; // time in the piece of that punch
};
std::vector<TrouSurPli> trous_sur_plis(const BookGeometry& g, double pas_plis_mm);

// One line of a list of checks, in French: "Do 60 à 0 mn 02,345 s (pas 172, piste 12)"; no
// track for 0. `name` is nom_note of the note ("" while it has none).
std::string ligne_verification(const std::string& name, int note, double temps_ms, long step,
                               int track, char decimal_separator);

// The counts of the checks, in French, for a header or the journal: "12 notes fusionnées (dont 3
// inséparables), 1 pont trop fin, 12 notes hors gamme, 3 trous sur un pli, 40 percussions sur la
// mélodie"; "aucun défaut" when all are 0.
std::string resume_verifications(const Decompte& d);
std::string resume_verifications(std::size_t fusions, std::size_t ponts, std::size_t hors_gamme,
                                 std::size_t sur_plis);

} // namespace grivo::score
