#pragma once
// What a book maker chooses before cutting, beside the instrument's settings: the tracks and
// channels of the MIDI file the conversion takes, the transposition of every note, and the
// arrangement of the notes for the organ (score/arrangement.h applies it). The default choices
// are the conversion without them: every track and channel, no transposition, no arrangement.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
// After the others: moc, which reads the window's headers, fails on <compare> read first.
#include <compare>

namespace grivo::score {

// Width along the cardboard of the key that reads it, in mm, when the instrument names none.
inline constexpr double kLargeurToucheParDefaut = 2.0;
// The thinnest bridge wanted between two notes, in mm, when the instrument names none.
inline constexpr double kPontMinParDefaut = 1.0;

// One part of a MIDI file: a track (numbered as ListingTrack numbers them) and a channel
// (1 to 16) that its notes use.
struct TrackChannel {
    int track = 0;
    int channel = 0;
    auto operator<=>(const TrackChannel&) const = default;
};

// A part moved by its own semitones, after the whole tune's transposition.
struct PartTransposition {
    TrackChannel part;
    int demi_tons = 0;
    bool operator==(const PartTransposition&) const = default;
};

// The notes arranged for the organ, each choice a function over the notes applied in this
// order: the percussion, the transpositions of the parts, the octaves folded, the unisons
// joined, the repeated notes separated, the thin bridges widened.
struct Arrangement {
    // Channel 10 off the melody: the drum notes the instrument maps to a track of its own
    // (`percussion`, General MIDI note -> track index, the instrument's [percussion]) go there,
    // the others are left out.
    bool sans_percussion = false;
    std::map<int, int> percussion;
    std::vector<PartTransposition> transpositions; // by part, none of 0 semitones
    bool replier = false;                          // "Replier les octaves"
    bool unissons = false; // notes of one pitch starting on one punch step made one
    bool separer = false;  // "Séparer les notes répétées"
    bool elargir = false;  // "Élargir les ponts"
    // The values the last two were applied with (mm): the instrument's when they were chosen.
    double pont_min_mm = kPontMinParDefaut;
    double largeur_touche_mm = kLargeurToucheParDefaut;

    bool aucun() const;
    // The same choices: the map and the values count only where a choice uses them.
    bool operator==(const Arrangement& o) const;
};

struct ConversionChoices {
    int transposition = 0; // semitones added to every note number
    // The parts taken; nullopt: every one (a file's parts all listed take every note too).
    std::optional<std::vector<TrackChannel>> chosen;
    Arrangement arrangement = {};
    bool operator==(const ConversionChoices&) const = default;
};

// The arrangement as keys and texts, as the preferences and the context's side file keep it
// beside the transposition and the parts: only the choices made ("replier" = "1"...), with the
// map and the values they were made with when `valeurs`. Nothing for no arrangement.
std::vector<std::pair<std::string, std::string>> cles_de_l_arrangement(const Arrangement& a,
                                                                       bool valeurs);
// Read back through `value` (the text of a key, nullopt when absent); keys absent are choices
// not made, values absent the defaults. False when a text is no such value.
bool arrangement_des_cles(
    const std::function<std::optional<std::string>(const std::string&)>& value, Arrangement& out);
// Every key cles_de_l_arrangement may write, to remove them before writing.
const std::vector<std::string>& toutes_les_cles_de_l_arrangement();

// "1:1=+2,3:1=-12" and back; false when the text is no such list.
std::string texte_des_transpositions(const std::vector<PartTransposition>& t);
bool transpositions_du_texte(std::string_view text, std::vector<PartTransposition>& out);
// The drums' map as "36:5,38:6" and back.
std::string texte_de_la_percussion(const std::map<int, int>& carte);
bool percussion_du_texte(std::string_view text, std::map<int, int>& out);

// The names of the choices that differ from `avant` to `apres`, in the order they apply
// ("Pistes et canaux", "Transposer", "Sans percussion", "Transposer les parties", "Replier les
// octaves", "Joindre les unissons", "Séparer les notes répétées", "Élargir les ponts").
std::vector<std::string> choix_changes(const ConversionChoices& avant,
                                       const ConversionChoices& apres);

} // namespace grivo::score
