#pragma once
// The context file (.sav): what is needed to resume an interrupted book, one value a line,
// every line ended by CR LF, then one more CR LF. For n tracks:
//
//   1          fichier_param (name without folder)
//   2          cardboard position in punch steps (the caption of compteurXY(1))
//   3          nb_perforations, plain decimal
//   4, 5       track 1: state code ("15", "12", "13", "ndef"), then fin_note
//   ...        tracks 2..n likewise
//   2n + 4     fichier_midi (full path)
//   2n + 5     index_fichier, a leading blank when not negative
//   2n + 6     fichiers_restants, likewise
//   2n + 7...  the entries of Liste_fichiers, one path a line
//   last       empty
//
// Paths are kept as the bytes they are, without recoding.

#include "score/track_states.h"

#include <cstdint>
#include <string>
#include <vector>

namespace grivo::run {

// The automatic context file, in the program folder.
inline constexpr const char* kContexteAuto = "Perfo_en_cours.sav";

struct Context {
    std::string fichier_param;
    std::string position_y; // line 2 as shown by compteurXY(1)
    std::int32_t nb_perforations = 0;
    std::vector<score::Track> pistes; // tracks 1..n: element i is track i + 1
    std::string fichier_midi;
    std::int16_t index_fichier = 0;
    std::int32_t fichiers_restants = 0;
    std::vector<std::string> Liste_fichiers;
    bool operator==(const Context&) const = default;
};

struct ContextText {
    bool ok = false;
    std::string octets;  // the whole file
    std::string message; // French, when refused: a value holds a line break, which would shift
                         // every later line
};
ContextText texte_contexte(const Context& c);

struct ContextRead {
    bool ok = false;
    std::string message; // French, when refused; nothing is to be restored then
    Context context;     // the tracks as a restore sets them: "ndef" and other codes Libre
};
// Reads a context for an instrument of n tracks (the reloaded parameter file's NBTouches).
// CR LF or LF line ends. Refused: a name on line 1 that is no plain file name, a line 2 or 3
// that is not a whole number, a state code that is not one of the four, a fin_note that is not
// a step, a held track ("12") without its end step, a MIDI path that is empty, a code or a
// number, index or remaining-file lines that are not whole numbers of at least 0, fewer lines or
// list entries than the layout asks for. Lines after the list are not read.
ContextRead lecture_contexte(const std::string& octets, int n);

struct ContextParamName {
    bool ok = false;
    std::string message;
    std::string fichier_param;
};
// Line 1 only, so that the window can first read that parameter file's track count; refused
// when empty or when it names a folder ("/", ".", "..").
ContextParamName lecture_fichier_param(const std::string& octets);

} // namespace grivo::run
