#pragma once
// The context's side file NAME.sav.grivo beside NAME.sav: what a context needs that the .sav
// layout has no line for, in INI (QSettings), written with the .sav each time it is written.
// The .sav keeps its layout byte for byte; a .sav without a side file restores as before.
//
//   [parametres]
//   fichier=/home/atelier/orgues/27.set   (the parameter file the book is punched with)
//   [conversion]
//   transposition=-2
//   pistes=1:1,2:2                         (the parts taken, TRACK:CHANNEL; empty: every part)
//   sans_percussion=1, percussion=36:5     (the arrangement, score/conversion_choices.h: the
//   transpositions_parties=1:1=+2          choices made, with the drums' map and the values
//   replier=1, unissons=1, separer=1       they were made with; none of these keys: no
//   elargir_ponts=1, pont_min_mm=1,        arrangement)
//   largeur_touche_mm=2.5
//   [avance_en_cours]                      (an advance sent and not yet answered: the cardboard
//   pas_a=16                                stands at step a, at step b, or between them)
//   pas_b=31
//   [carton]
//   pas_a_verifier=16                      (an advance got no answer: the operator checks the
//                                           cardboard stands at this step before going on)
//
// Keys this version does not know are kept as they are when the file is written again, and
// ignored when it is read, so that a later version can add its own beside them.

#include "run/advance_record.h"
#include "score/conversion_choices.h"

#include <cstdint>

#include <optional>
#include <string>

namespace grivo {

struct ContextSide {
    // The full path of the parameter file (the file system's bytes); "" when none is named.
    std::string fichier_parametres;
    // The conversion's choices of the book, so that a resumed run punches the same book;
    // nothing when the file holds none (a context written without them) or they cannot be read.
    std::optional<score::ConversionChoices> choix;
    // The advance in flight when the file was written: written before its "MY" goes.
    std::optional<run::AvanceEnCours> avance;
    // The step where the cardboard is to be checked: an advance of a fault got no answer.
    std::optional<std::int32_t> verifier;

    bool operator==(const ContextSide&) const = default;
};

// NAME.sav.grivo for the context at `savPath`.
std::string context_side_path(const std::string& savPath);

// The side file of `savPath`; nothing when there is none (or it is no regular file).
std::optional<ContextSide> read_context_side(const std::string& savPath);

// Writes the side file of `savPath` through a temporary file renamed over it (the keys it does
// not know are kept); false when it could not be written.
bool write_context_side(const std::string& savPath, const ContextSide& c);

} // namespace grivo
