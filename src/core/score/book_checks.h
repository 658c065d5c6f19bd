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
// one note, not between two notes: they are never flagged. A note that several tracks play
// gives one check naming them all. A merged pair the arrangement could not separate
// (score/arrangement.h) is inseparable.
//
// Percussion on the melody: a note of channel 10 (the drums in General MIDI) on a track that is
// not one of the instrument's drum tracks (the tracks its [percussion] names): a drum punched as
// a melody note. Counted whatever the choices, as every check.

#include "score/book_geometry.h"
#include "score/touching_openings.h"
#include "score/tracks_and_channels.h"

#include <array>
#include <map>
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

// The settings as the fields of that name hold them, the drum tracks those the instrument's
// side file maps a percussion note to ([percussion]: GM note = track).
CheckSettings check_settings_from(const FieldText& field,
                                  const std::map<int, int>& percussion = {});

// The cardboard between two notes and whether they are merged: pont_entre_notes_mm and
// notes_fusionnees (score/touching_openings.h).
bool pont_trop_fin(long last, long first, double pas_perfo_mm, double Poincon, double Mini);

enum class CheckKind { NotesFusionnees, PontTropFin, PercussionMelodie };

// The later note of a merged pair or of a thin bridge.
struct NoteCheck {
    CheckKind kind = CheckKind::NotesFusionnees;
    int track = 0;            // 1..NBTouches, the first of `tracks`
    std::vector<int> tracks;  // every track that plays the note, ascending
    int note = 0;             // MIDI note number
    long step = 0;            // first punch step of the later note
    long previous_last = 0;   // last punch step of the note before it
    double temps_ms = 0;      // start of the later note in the piece
    double pont_mm = 0;       // cardboard left between the two (0 or less when merged)
    TrackChannel part;        // where the later note comes from in the MIDI file
    bool inseparable = false; // merged, and the arrangement could not separate them
};

struct NoteHors {
    int note = 0;
    long step = 0;
    double temps_ms = 0;
    TrackChannel part;
};

// Every list in time order (then by step, track and part); no check is listed twice.
struct BookChecks {
    std::vector<NoteCheck> fusions;
    std::vector<NoteCheck> ponts;
    std::vector<NoteHors> hors_gamme;   // notes no track plays
    std::vector<NoteCheck> percussions; // drums on melody tracks, one check a note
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

// One line of a list of checks, in French: "Do 60 à 0 mn 02,345 s (pas 172, piste 12)",
// "(pas 172, pistes 3 et 12)"; no track for an empty list. `name` is nom_note of the note (""
// while it has none); `partie`, when given, follows: "... ; piste Midi 2, canal 1 « Mélodie »".
std::string ligne_verification(const std::string& name, int note, double temps_ms, long step,
                               const std::vector<int>& tracks, char decimal_separator,
                               const std::string& partie = {});

// The part a note comes from, for the lines of the checks: "piste Midi 2, canal 1 « Mélodie »"
// (its name as UTF-8, from `parts`), "piste Midi 2, canal 1" without a name, "canal 1" when the
// track is unknown.
std::string partie_texte(const TrackChannel& part, const std::vector<PartSummary>& parts);

// The lines of every list, as the journal, the book view and grivo-cli write them: the merged
// notes, the inseparable pairs among them, the thin bridges, the notes outside the scale, then
// the drums on melody tracks, each list in time order.
enum class CheckList { Fusions, Inseparables, Ponts, HorsGamme, Percussions };
struct CheckLine {
    CheckList list;
    const char* kind; // "Note fusionnée", "Paire inséparable", "Pont trop fin"...
    std::string text; // ligne_verification of the check
    int note = 0;
    long step = 0;
    int track = 0;            // the first track, 0 for a note outside the scale
    bool inseparable = false; // the line of an inseparable pair, or of its merged note
};
using NoteNameTable = std::array<std::string, 128>; // nom_note
std::vector<CheckLine> lignes_verifications(const BookChecks& c, const NoteNameTable& nom_note,
                                            const std::vector<PartSummary>& parts,
                                            char decimal_separator);

// The counts of the checks, in French, for a header or the journal: "12 notes fusionnées (dont 3
// inséparables), 1 pont trop fin, 12 notes hors gamme, 3 trous sur un pli, 40 percussions sur la
// mélodie"; "aucun défaut" when all are 0.
std::string resume_verifications(const Decompte& d);
std::string resume_verifications(std::size_t fusions, std::size_t ponts, std::size_t hors_gamme,
                                 std::size_t sur_plis);

// Whether the book holds what the operator is asked about before punching it: notes outside
// the scale, merged notes, thin bridges or drums on melody tracks (the holes on folds are not).
bool a_signaler_avant_perforation(const Decompte& d);
// "Le carton comporte 2 notes hors gamme, 1 note fusionnée (dont 1 inséparable), 0 ponts trop
// fins." (with ", 3 percussions sur la mélodie" before the full stop when there are any).
std::string constat_avant_perforation(const Decompte& d);
// The same followed by " Perforer quand même ?": the question of the box.
std::string question_avant_perforation(const Decompte& d);
// The counts that are not 0, short, for the page beside the service line: "À vérifier : 2 hors
// gamme, 1 fusionnée, 3 percussions"; "" when there is nothing.
std::string resume_avant_perforation(const Decompte& d);

} // namespace grivo::score
