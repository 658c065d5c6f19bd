#pragma once
// The arguments of grivo-cli: a command, its MIDI file and the options that command takes (the
// table of cli_help.h). A refused argument is named in French, with what it should have been.

#include "score/book_pages.h"
#include "score/sound_files.h"
#include "score/tracks_and_channels.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace grivo::cli {

struct Arguments {
    std::string command;
    std::string midi;
    std::vector<std::string> images;      // of `lire`: the images of the book, in its order
    std::optional<std::string> sens = {}; // of `lire`: where the start of the book lies
    std::optional<std::string> parametres;
    std::optional<std::string> svg, pdf, dxf;
    std::optional<score::PageFormat> page;
    std::optional<double> saignee; // kerf of the cut lines, mm
    bool gabarit = false;          // pages for punching by hand
    // The cutter's bed: the long sheet cut into pieces no longer than this, mm.
    std::optional<double> longueur_max = {};
    // The conversion's choices, and the sound.
    std::optional<std::string> pistes = {}, sans_pistes = {};
    int transposition = 0;
    bool transposition_donnee = false; // --transposition given (kept by --auto)
    // The arrangement: --transposition-partie PISTE[:CANAL]=N as given, each with its N.
    std::vector<std::pair<score::PartPattern, int>> transpositions_parties = {};
    bool sans_percussion = false, replier = false, unissons = false, separer = false,
         elargir = false, automatique = false;
    std::optional<std::string> wav = {}, midi_out = {};
    bool from_file = false; // --source fichier
    int programme = score::kProgrammeParDefaut;
    // The key width; not given: the parameter file's side file's, else the default.
    std::optional<double> touche_mm = {};
    std::optional<std::string> soundfont = {}; // the system's SoundFont when not given
};

struct Parsed {
    std::optional<Arguments> args; // a command to run
    bool help = false;             // help asked for: `command` names whose ("" for all)
    std::string command;           // the command named, when it is one
    std::string refus;             // why the arguments are refused (French); "" when they are not
};

// The arguments after the program's name.
Parsed parse_arguments(const std::vector<std::string>& args);

} // namespace grivo::cli
