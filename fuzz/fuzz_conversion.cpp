// Feeds arbitrary bytes to the MIDI reader and converts the listing it wrote with the default
// settings, bridges on and off, then with the first part of the file alone and a transposition,
// then with the whole arrangement (a drum mapped, the part moved), and reads its parts and its
// tables of transpositions: nothing may crash or hang. The arranged book of a file read whole,
// written as a book file and read back, re-plans to the same entries unless it is refused.
#include "byte_source.h"
#include "score/arrangement.h"
#include "score/book_file.h"
#include "score/book_notes.h"
#include "score/book_sound.h"
#include "score/conversion.h"
#include "score/midi_reader.h"
#include "score/tracks_and_channels.h"
#include "score/transposition.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace {

using namespace grivo::score;

// A plan is sorted and bounded; a failure leaves no plan and says why.
bool plan_is_sound(const ConversionResult& r) {
    if (r.status != PlanStatus::Ok) return r.punch_list.empty() && !r.message.empty();
    const auto& e = r.punch_list.entries();
    return e.size() <= kMaxEntries && std::is_sorted(e.begin(), e.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto source = byte_source(data, size);
    std::ostringstream listing;
    const ReadStatus read =
        lecture_midi_stream(source, static_cast<long long>(size), "/fuzz/f.mid", listing);

    ConversionInput in;
    in.settings = default_conversion_settings();
    in.fichier_midi = "/fuzz/f.mid";
    in.pistes = read.pistes;
    for (const char* ponty : {"0", "1"}) {
        in.settings.PontY = ponty;
        std::istringstream text(listing.str());
        if (!plan_is_sound(conversion(in, text))) __builtin_trap();
    }

    std::istringstream text(listing.str());
    const ListingContents parts = contenu_du_listing(text, read.pistes);
    in.choix.transposition = size > 0 ? static_cast<int>(data[0]) - 128 : 0;
    if (!parts.parts.empty()) in.choix.chosen = std::vector<TrackChannel>{parts.parts[0].part};
    std::istringstream again(listing.str());
    if (!plan_is_sound(conversion(in, again))) __builtin_trap();
    const std::vector<ListedNote> notes = notes_choisies(parts.notes, in.choix.chosen);
    if (table_des_transpositions(base_des_transpositions(notes, in.settings, '.')).size() != 49)
        __builtin_trap();
    for (const SoundNote& n : notes_du_fichier(parts.notes, in.choix))
        if (n.note < 0 || n.note > 127 || n.end_ms <= n.start_ms) __builtin_trap();

    // Every choice of the arrangement, on the notes already read, bridges on.
    in.settings.PontY = "1";
    Arrangement values;
    values.percussion = {{36, 2}, {38, 70}};
    values.largeur_touche_mm = size > 1 ? data[1] / 16.0 : 2;
    in.choix = arrangement_automatique(parts.notes, in.choix, values,
                                       contexte_arrangement(in.settings), size % 2 == 0);
    if (in.choix.chosen)
        in.choix.arrangement.transpositions = {{in.choix.chosen->front(), in.choix.transposition}};
    const ConversionResult arranged = conversion_des_notes(in, parts);
    if (!plan_is_sound(arranged)) __builtin_trap();
    if (read.ok()) {
        const LivreMidi livre =
            fichier_midi_du_livre(notes_du_plan(in, parts), in.settings, '.', {}, "");
        if (livre.ok()) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(livre.octets.data());
            std::ostringstream back;
            const ReadStatus again_read = lecture_midi_stream(
                byte_source(bytes, livre.octets.size()),
                static_cast<long long>(livre.octets.size()), "/fuzz/l.mid", back);
            ConversionInput plain;
            plain.settings = in.settings;
            plain.pistes = again_read.pistes;
            std::istringstream t(back.str());
            const ConversionResult replan = conversion(plain, t);
            if (!again_read.ok() || replan.status != arranged.status ||
                replan.punch_list.entries() != arranged.punch_list.entries())
                __builtin_trap();
        }
    }
    std::string refus;
    if (table_des_transpositions(parts.notes, in.choix, in.settings, '.', refus).size() != 49)
        __builtin_trap();
    for (const SoundNote& n :
         notes_du_fichier(parts.notes, in.choix, contexte_arrangement(in.settings)))
        if (n.note < 0 || n.note > 127 || n.end_ms <= n.start_ms) __builtin_trap();
    return 0;
}
