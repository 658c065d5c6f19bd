/*
 * Plans the punching of a book from a MIDI listing. The entry points narrow down to one path: a
 * listing is opened, read into notes, arranged by notes_du_plan, then turned by plan_des_notes
 * into position entries, stops, bounds and texts. Settings are checked by refus_conversion before
 * any geometry is derived from them. Failures come back as a status and a French message in the
 * result, so callers must look at the status before using the punch list.
 */
#include "score/conversion.h"

#include "app/numbers.h"
#include "score/arrangement.h"
#include "score/book_notes.h"
#include "score/note_holes.h"
#include "score/stops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace grivo::score {

namespace {

constexpr const char* kSimulationCode = "5173";
// The service message after a read that stopped early: the plan is only what was read.
constexpr const char* kIncompleteRead = "Fichier Midi lu incomplètement";
// A file read whole that holds no note: nothing to punch, and nothing announced as ready.
constexpr const char* kNoNote = "Aucune note à perforer dans ce fichier Midi";
constexpr const char* kNoHole = "Aucune note de ce fichier Midi sur une piste de l'instrument";
// A piece longer than this (about 24 days) comes only from an absurd speed: the bounds and the
// texts could not hold it.
constexpr double kLongestPieceMs = 2147483647.0;

// The scale check: the note numbers of the tracks in use.
struct Scale {
    bool check = false;
    std::vector<double> notes;
};

// Millimetres of cardboard per punch step: 2 motor steps of 0.05 mm give 0.1 mm.
double pas_perfo(const ConversionSettings& s) {
    return val(s.NbpasY) * val(s.PasmotY);
}

// A whole number from a real, kept inside the range of the type.
long long whole(double x) {
    // NaN is the one value that differs from itself. It is caught first because neither the clamp
    // nor the cast could handle it; the clamp then keeps the cast in range, 9.0e18 being just
    // under the limit of a 64-bit integer.
    if (!(x == x)) return 0;
    return static_cast<long long>(std::clamp(x, -9.0e18, 9.0e18));
}

Scale make_scale(const ConversionSettings& s) {
    Scale scale;
    scale.check = s.check_scale;
    // The count typed in the field is capped by the notes really held, so s.Note is not read past
    // its end. A fractional count such as 12.7 gives 12 notes.
    const double n = std::min<double>(val(s.NBTouches), static_cast<double>(s.Note.size()));
    for (int i = 1; i <= n; ++i)
        scale.notes.push_back(val(s.Note[i - 1]));
    return scale;
}

bool in_scale(const Scale& scale, double note) {
    return std::find(scale.notes.begin(), scale.notes.end(), note) != scale.notes.end();
}

// The entries of one note; false once the list holds too many entries.
bool add_note(const BookNote& n, const NoteGeometry& g, EntryTable& entries) {
    const std::string_view note(n.texte.data(), n.texte.size());
    return span_holes(n.span, g, [&](double position, double end) {
        entries.add_note_start(position, note, end);
        entries.add_note_end(end, note);
        // Tested after both entries are in, so the table can end two past the limit; the reserve
        // in plan_des_notes allows for that. Returning false makes the caller give up the whole
        // plan.
        return entries.size() <= kMaxEntries;
    });
}

// Bounds of the whole piece from E, the end position of the book.
void set_end_values(double E, ConversionResult& r) {
    r.duree_morceau = whole(int_floor(E * r.duree_pas_ms));
    const double seconds = static_cast<double>(r.duree_morceau) / 1000;
    const long long m = whole(int_floor(seconds / 60));
    const long long s = whole(int_floor(seconds)) - 60 * m;
    r.start_ms_text = "0";
    r.end_ms_text = plain(r.duree_morceau);
    r.start_minutes_text = "0";
    r.start_seconds_text = "0";
    r.end_minutes_text = plain(m);
    r.end_seconds_text = plain(s);
    r.reste_fin_ms = r.duree_morceau - (m * 60000 + s * 1000);
}

// Must run last: the service message depends on the punch list, trous and notes_hors_gamme being
// final. For 7534 steps of 0.1 mm the length is 753.4 mm, shown as 0.75 m. An incomplete read
// outranks the other messages, since they would speak of only part of the piece.
void set_texts(double E, char separator, ConversionResult& r) {
    const double seconds = E * r.duree_pas_ms / 1000;
    const long long minutes = whole(int_floor(seconds / 60));
    const long long rest = whole(int_floor(seconds)) - 60 * minutes;
    r.texte_duree = "Durée: " + plain(minutes) + " mn " + digit_pattern(double(rest), 2) + " s";
    r.texte_longueur =
        "Longueur carton: " + fixed_decimals(E * r.pas_perfo_mm / 1000, 2, separator) + " m";
    if (!r.read_complete())
        r.service_message =
            std::string(kIncompleteRead) + " - " + r.texte_duree + " - " + r.texte_longueur;
    else if (r.plan_empty())
        r.service_message = kNoNote;
    else if (r.notes_hors_gamme == 0)
        // Never "ready" for a plan whose notes have no track of the instrument.
        r.service_message = r.trous
                                ? "Prêt à perforer - " + r.texte_duree + " - " + r.texte_longueur
                                : std::string(kNoHole);
    else
        r.service_message =
            "ATTENTION : " + with_sign_space(r.notes_hors_gamme) +
            (r.notes_hors_gamme == 1 ? " note n'est pas dans la gamme de l'orgue"
                                     : " notes ne sont pas dans la gamme de l'orgue");
}

// Empties both lists so that plan_empty() holds and a_perforer() is false; the counts and note
// events gathered so far stay in the result.
ConversionResult too_many(ConversionResult r) {
    r.status = PlanStatus::TooMany;
    r.message = kTooManyMessage;
    r.punch_list.clear();
    r.stops.clear();
    return r;
}

} // namespace

std::string refus_conversion(const ConversionSettings& s, char decimal_separator) {
    const double pas = pas_perfo(s);
    // Written as a negated comparison so that NaN is refused too. The step is checked before the
    // punch length, which is computed from it.
    if (!(pas > 0))
        return "Conversion impossible : le pas de perforation (Précision × Pas moteur Y) doit "
               "être positif";
    if (!(val(s.vitesse) > 0))
        return "Conversion impossible : la vitesse d'avancement du carton doit être positive";
    const double p = longueur_poincon(s.Poincon, pas);
    if (!(p >= 1))
        return "Conversion impossible : le poinçon doit mesurer au moins un pas de perforation";
    double ponty = 0;
    if (!locale_number(s.PontY, decimal_separator, ponty))
        return "Conversion impossible : le paramètre des ponts n'est pas un nombre";
    // A parameter of 0 skips the period test. With a punch of 4 steps, -3 leaves a period of 1 and
    // passes, while -4 leaves 0 and is refused.
    if (ponty != 0 && !(int_floor(p + val(s.PontY)) >= 1))
        return "Conversion impossible : la période des ponts (poinçon + paramètre des ponts) doit "
               "valoir au moins un pas de perforation";
    return {};
}

ConversionResult conversion(const ConversionInput& in, std::istream& listing) {
    return conversion_des_notes(in, contenu_du_listing(listing, in.pistes));
}

ConversionResult conversion_des_notes(const ConversionInput& in, const ListingContents& c) {
    return plan_des_notes(in, notes_du_plan(in, c), c.head_seen);
}

ConversionResult plan_des_notes(const ConversionInput& in, const std::vector<BookNote>& notes,
                                bool head_seen) {
    ConversionResult r;
    r.fichier_midi = in.fichier_midi;
    r.code_lecture = in.code_lecture;
    const ConversionSettings& s = in.settings;
    r.pas_perfo_mm = pas_perfo(s);
    // At 0.1 mm per step and a speed of 10 mm/s, a step lasts 10 ms. The speed is tested here
    // because the refusal comes only afterwards.
    r.duree_pas_ms = val(s.vitesse) > 0 ? r.pas_perfo_mm * 1000 / val(s.vitesse) : 0.0;
    r.ModeSimulation = s.simulation_code == kSimulationCode;
    r.message = refus_conversion(s, in.decimal_separator);
    if (!r.message.empty()) {
        r.status = PlanStatus::Refused;
        return r;
    }
    r.head_seen = head_seen;
    const NoteGeometry g = note_geometry(s, in.decimal_separator);

    const Scale scale = make_scale(s);
    // The notes give at most kMaxEntries + 2 entries (a slot past kMaxEntries ends the
    // conversion): room for them is taken at once, which costs only the pages the entries use.
    EntryTable entries;
    entries.reserve(kMaxEntries + 2);
    r.note_events = evenements_des_notes(notes);
    for (const BookNote& n : notes) {
        // A playable note outside the scale still gets its entries below, but does not set trous.
        // The list can therefore be non-empty while a_perforer() is false.
        const bool on_a_track = n.jouable && in_scale(scale, n.note);
        if (scale.check && !on_a_track) ++r.notes_hors_gamme;
        if (on_a_track) r.trous = true;
        if (n.jouable && !add_note(n, g, entries)) return too_many(std::move(r));
    }

    entries.sort();
    // Once sorted, the last entry has the highest position, which is the end of the book. It has
    // to be read before the entries are moved into calcul_pas_y.
    const double E = entries.empty() ? 0.0 : entries.position(entries.size() - 1);
    // The negated form also refuses a NaN duration, and the test precedes set_end_values, which
    // turns the duration into whole numbers.
    if (!(E * r.duree_pas_ms <= kLongestPieceMs)) {
        r.status = PlanStatus::Refused;
        r.message = "Conversion impossible : durée du morceau hors limites (vitesse "
                    "d'avancement trop faible)";
        return r;
    }
    set_end_values(E, r);
    StopsResult stops = calcul_pas_y(std::move(entries), g.p);
    if (stops.status != PlanStatus::Ok) return too_many(std::move(r));
    r.punch_list = std::move(stops.list);
    r.stops = std::move(stops.stops);
    r.entry_count_text = std::move(stops.entry_count_text);
    set_texts(E, in.decimal_separator, r);
    return r;
}

std::vector<BookNote> notes_du_plan(const ConversionInput& in, const ListingContents& c) {
    // Refused settings yield no notes and no message here; plan_des_notes repeats the check and
    // reports the reason.
    if (!refus_conversion(in.settings, in.decimal_separator).empty()) return {};
    std::vector<BookNote> notes =
        notes_du_livre(c.notes, note_geometry(in.settings, in.decimal_separator), in.choix.chosen);
    arranger(notes, in.choix, contexte_arrangement(in.settings));
    return notes;
}

ConversionResult conversion_fichier(const ConversionInput& in, const std::string& chemin_midid) {
    std::ifstream listing(chemin_midid, std::ios::binary);
    if (!listing) {
        ConversionResult r;
        r.fichier_midi = in.fichier_midi;
        r.code_lecture = in.code_lecture;
        r.status = PlanStatus::Refused;
        r.message = "Impossible d'ouvrir le fichier " + chemin_midid;
        return r;
    }
    return conversion(in, listing);
}

std::optional<std::string> nom_midi_de(std::string_view fichier_midi) {
    const std::size_t slash = fichier_midi.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view name = fichier_midi.substr(slash + 1);
    // Cuts four characters whatever they are: "/m/valse.mid" gives "valse", "/m/valse.midi" gives
    // "valse.". The min keeps a name shorter than four from being cut beyond its length.
    name.remove_suffix(std::min<std::size_t>(4, name.size()));
    return std::string(name);
}

std::string nom_livre(std::string_view fichier_midi) {
    const std::size_t slash = fichier_midi.rfind('/');
    std::string_view name =
        slash == std::string_view::npos ? fichier_midi : fichier_midi.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // Only the last dot counts, so "a.b.mid" gives "a.b"; a name whose only dot comes first, such
    // as ".mid", is kept whole.
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

bool locale_number(std::string_view text, char separator, double& out) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const ScannedNumber n = scan_number(text, {true, separator, false});
    // The number must fill the trimmed text. On failure `out` keeps its earlier value.
    if (!n.found() || n.length != text.size()) return false;
    out = n.value;
    return true;
}

} // namespace grivo::score
