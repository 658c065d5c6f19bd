#pragma once
// Score conversion: the event listing of a MIDI file turned into the punch list of one book for
// the instrument and machine of the settings, with the bounds, the texts and the service
// message shown after it.

#include "score/punch_list.h"

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grivo::score {

// The settings the conversion reads, as the fields hold them.
struct ConversionSettings {
    std::string NbpasY, PasmotY, vitesse, Poincon;
    bool Check4 = false; // lengthen every note by the finger Text16
    std::string Text16;
    bool Check5 = false; // count the notes the scale lacks
    std::string NBTouches;
    std::vector<std::string> Note; // Note[0] is Note(1), up to Note(63)
    std::string PontY, Text17, Text9;
};

// The design defaults of the parameter set (29-track scale), Text9 empty.
ConversionSettings default_conversion_settings();

struct ConversionInput {
    ConversionSettings settings;
    std::string fichier_midi;     // shown in Label4 when the listing has its HEAD record
    char decimal_separator = '.'; // the operator's, for the test of PontY and the length text
};

struct ConversionResult {
    PlanStatus status = PlanStatus::Ok;
    std::string message; // refusal text or kTooManyMessage; empty when Ok

    PunchList punch_list;           // notes and stops, sorted (empty unless Ok)
    std::vector<std::string> List5; // the stops alone
    std::string Label9;             // " " + entry count

    int notes_hors_gamme = 0;
    double pas_perfo_mm = 0; // Val(NbpasY) x Val(PasmotY)
    double duree_pas_ms = 0; // ms of music per punch step (0 when the speed is not positive)
    long long duree_morceau = 0;
    long long reste_fin_ms = 0;
    std::string Text7, Text8, Deb_perf_mn, Deb_perf_sec, Fin_perf_mn, Fin_perf_sec;

    bool head_seen = false;      // the listing was complete: Label4 takes fichier_midi
    std::string texte_duree;     // "Durée: 0 mn 13 s"
    std::string texte_longueur;  // "Longueur carton: 0,83 m"
    std::string Label_defautP;   // service message
    bool ModeSimulation = false; // Text9 holds the simulation code
};

// Why these settings cannot give a plan, in French; empty when they can.
std::string refus_conversion(const ConversionSettings& s, char decimal_separator);

// Converts the listing read from `listing`.
ConversionResult conversion(const ConversionInput& in, std::istream& listing);
// Converts the listing file `chemin_midid`; refused when it cannot be opened.
ConversionResult conversion_fichier(const ConversionInput& in, const std::string& chemin_midid);

// The file name after the last '/' without its last four characters; nothing when the path
// holds no '/' (nom_midi then keeps its value).
std::optional<std::string> nom_midi_de(std::string_view fichier_midi);

// The whole text read as a number by the operator's rules: blanks around, an optional sign,
// digits with at most one `separator`. False when it is no number ("", "abc", "2x").
bool locale_number(std::string_view text, char separator, double& out);

} // namespace grivo::score
