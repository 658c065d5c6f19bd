#pragma once
// Score conversion: the event listing of a MIDI file turned into the punch list of one book for
// the instrument and machine of the settings, with the bounds, the texts and the service
// message shown after it.

#include "score/conversion_choices.h"
#include "score/midi_reader.h"
#include "score/punch_list.h"
#include "score/tracks_and_channels.h"

#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grivo::score {

struct BookNote;

// The settings the conversion reads, as the fields hold them (texts read leniently).
struct ConversionSettings {
    std::string NbpasY, PasmotY, vitesse, Poincon;
    bool finger_on = false;   // lengthen every note by the finger (mechanical reading)
    std::string finger_mm;    // length of that finger
    bool check_scale = false; // count the notes the scale lacks
    std::string NBTouches;
    std::vector<std::string> Note; // Note[0] is Note(1), up to Note(63)
    std::string PontY;
    std::string bridge_threshold; // longest note without bridges, in punch lengths
    std::string simulation_code;  // the simulation mode when it holds the code
};

// The text of a field by its name ("NbpasY", "Note(12)", "Check4"...): the window's controls
// and the parameter file use the same names; an option gives "1" when ticked.
using FieldText = std::function<std::string(std::string_view name)>;

// The settings from the fields that hold them: the one mapping from field names to settings,
// shared by the window and grivo-cli.
ConversionSettings conversion_settings_from(const FieldText& field);

// The design defaults of the parameter set (29-track scale), no simulation code.
ConversionSettings default_conversion_settings();

struct ConversionInput {
    ConversionSettings settings;
    std::string fichier_midi;     // the file the listing was read from
    char decimal_separator = '.'; // the operator's, for the test of PontY and the length text
    ReadCode code_lecture = ReadCode::Ok; // status of the read that wrote the listing
    // The tracks of that read (ReadStatus::pistes): which track each record belongs to, needed
    // when only some tracks are chosen.
    std::vector<ListingTrack> pistes = {};
    // The tracks and channels taken, the transposition and the arrangement; the defaults take
    // every note as it is written. A note moved out of 0..127 gets no entry and counts as
    // outside the scale.
    ConversionChoices choix = {};
};

// One "NOTE" record of the listing as the conversion punches it: its note number, its first
// and its last punch step as the punch list writes them (whole steps), and where it starts in
// the piece (ms).
struct NoteEvent {
    int note = 0;
    long first = 0, last = 0;
    double start_ms = 0;
    TrackChannel part = {};   // where it came from
    bool placee = false;      // a drum put on its track by the arrangement
    bool inseparable = false; // merged with the note before it, which could not be shortened
};

struct ConversionResult {
    PlanStatus status = PlanStatus::Ok;
    std::string message; // refusal text or kTooManyMessage; empty when Ok

    PunchList punch_list;           // notes and stops, sorted (empty unless Ok)
    std::vector<std::string> stops; // the stops alone
    std::string entry_count_text;   // " " + entry count
    // every note the conversion took (its parts), in the order of the listing, as the choices
    // left it
    std::vector<NoteEvent> note_events;

    int notes_hors_gamme = 0;
    double pas_perfo_mm = 0; // Val(NbpasY) x Val(PasmotY)
    double duree_pas_ms = 0; // ms of music per punch step (0 when the speed is not positive)
    long long duree_morceau = 0;
    long long reste_fin_ms = 0;
    std::string start_ms_text, end_ms_text; // bounds of the whole piece in ms: "0" and duree
    std::string start_minutes_text, start_seconds_text, end_minutes_text, end_seconds_text;

    std::string fichier_midi; // the file converted, whether or not the listing names it
    bool head_seen = false;   // the listing has its HEAD record (the reader reached the end)
    ReadCode code_lecture = ReadCode::Ok; // that of the input
    std::string texte_duree;              // "Durée: 0 mn 13 s"
    std::string texte_longueur;           // "Longueur carton: 0,83 m"
    std::string service_message;          // "Prêt à perforer - ...", or why not
    bool ModeSimulation = false;          // the simulation code was given

    // The file was read to its end: the plan is the whole piece.
    bool read_complete() const { return code_lecture == ReadCode::Ok; }
    // Nothing to punch.
    bool plan_empty() const { return punch_list.empty(); }
    // At least one note of the plan is on a track of the instrument.
    bool trous = false;
    // The plan has holes to punch: "Perforer" can start it.
    bool a_perforer() const { return !plan_empty() && trous; }
};

// Why these settings cannot give a plan, in French; empty when they can.
std::string refus_conversion(const ConversionSettings& s, char decimal_separator);

// Converts the listing read from `listing`.
ConversionResult conversion(const ConversionInput& in, std::istream& listing);
// Converts the notes of a listing already read (contenu_du_listing of the read of in.pistes):
// the conversion of the listing without reading it again.
ConversionResult conversion_des_notes(const ConversionInput& in, const ListingContents& c);
// The book's notes as the plan is made from them: those of the parts chosen, their openings
// placed, arranged with the choices; none for settings that refus_conversion refuses.
std::vector<BookNote> notes_du_plan(const ConversionInput& in, const ListingContents& c);
// The planner: the book's notes (notes_du_plan's, or notes edited) into the punch list, with the
// bounds and the texts; the choices of `in` are not applied again. `head_seen` as the listing
// the notes come from says.
ConversionResult plan_des_notes(const ConversionInput& in, const std::vector<BookNote>& notes,
                                bool head_seen = true);
// Converts the listing file `chemin_midid`; refused when it cannot be opened.
ConversionResult conversion_fichier(const ConversionInput& in, const std::string& chemin_midid);

// The file name after the last '/' without its last four characters; nothing when the path
// holds no '/' (nom_midi then keeps its value).
std::optional<std::string> nom_midi_de(std::string_view fichier_midi);

// The book's name for titles and file names: the file name after the last '/' without its
// extension ("valse" for "/m/valse.mid", "air" for "air.mid"); "" for a path without a name.
std::string nom_livre(std::string_view fichier_midi);

// The whole text read as a number by the operator's rules: blanks around, an optional sign,
// digits with at most one `separator`. False when it is no number ("", "abc", "2x").
bool locale_number(std::string_view text, char separator, double& out);

} // namespace grivo::score
