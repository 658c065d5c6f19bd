#include "score/conversion.h"

#include "app/numbers.h"
#include "score/decimal_digits.h"
#include "score/listing_lines.h"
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

double pas_perfo(const ConversionSettings& s) {
    return val(s.NbpasY) * val(s.PasmotY);
}

// A whole number from a real, kept inside the range of the type.
long long whole(double x) {
    if (!(x == x)) return 0;
    return static_cast<long long>(std::clamp(x, -9.0e18, 9.0e18));
}

Scale make_scale(const ConversionSettings& s) {
    Scale scale;
    scale.check = s.check_scale;
    const double n = std::min<double>(val(s.NBTouches), static_cast<double>(s.Note.size()));
    for (int i = 1; i <= n; ++i)
        scale.notes.push_back(val(s.Note[i - 1]));
    return scale;
}

bool in_scale(const Scale& scale, double note) {
    return std::find(scale.notes.begin(), scale.notes.end(), note) != scale.notes.end();
}

// A position as the punch list writes it: the nearest whole step, halves away from zero.
long written_step(double position) {
    return static_cast<long>(std::clamp(round_half_away(position), -2.0e9, 2.0e9));
}

// The note event of a record taken by the conversion: its note moved by the transposition (out
// of 0..127 when it cannot be played), where its openings begin and end.
NoteEvent note_event(std::string_view line, int transposition, const NoteGeometry& g) {
    const double start_ms = val(note_start_field(line));
    const NoteSpan n = note_span(start_ms, val(note_duration_field(line)), g);
    const double note = val(note_number_field(line)) + transposition;
    return {static_cast<int>(std::clamp(note, -1.0, 1.0e6)), written_step(n.first),
            written_step(n.last), start_ms};
}

// The entries of one "NOTE" record whose note field is `note`; false once the list holds too
// many entries.
bool add_note(std::string_view line, std::string_view note, const NoteGeometry& g,
              EntryTable& entries) {
    return note_holes(val(note_start_field(line)), val(note_duration_field(line)), g,
                      [&](double position, double end) {
                          entries.add_note_start(position, note, end);
                          entries.add_note_end(end, note);
                          return entries.size() <= kMaxEntries;
                      });
}

// The five-character note field of a record, moved by `transposition` semitones; false when the
// moved note leaves 0..127. Without transposition the field is kept as it is written, so that a
// conversion without choices is the conversion of the record itself.
bool note_text(std::string_view line, int transposition, char (&text)[5]) {
    std::fill(std::begin(text), std::end(text), ' '); // fixed columns even for a cut record
    const std::string_view field = note_number_field(line);
    if (transposition == 0) {
        std::copy(field.begin(), field.end(), text);
        return true;
    }
    const double moved = val(field) + transposition;
    if (!(moved >= 0 && moved <= 127)) return false;
    write_digits<5>(text, static_cast<std::uint32_t>(moved));
    return true;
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
    if (ponty != 0 && !(int_floor(p + val(s.PontY)) >= 1))
        return "Conversion impossible : la période des ponts (poinçon + paramètre des ponts) doit "
               "valoir au moins un pas de perforation";
    return {};
}

ConversionResult conversion(const ConversionInput& in, std::istream& listing) {
    ConversionResult r;
    r.fichier_midi = in.fichier_midi;
    r.code_lecture = in.code_lecture;
    const ConversionSettings& s = in.settings;
    r.pas_perfo_mm = pas_perfo(s);
    r.duree_pas_ms = val(s.vitesse) > 0 ? r.pas_perfo_mm * 1000 / val(s.vitesse) : 0.0;
    r.ModeSimulation = s.simulation_code == kSimulationCode;
    r.message = refus_conversion(s, in.decimal_separator);
    if (!r.message.empty()) {
        r.status = PlanStatus::Refused;
        return r;
    }
    const NoteGeometry g = note_geometry(s, in.decimal_separator);
    const Scale scale = make_scale(s);
    const int t = in.choix.transposition;
    ChoiceFilter chosen(in.choix.chosen, in.pistes);
    TrackCursor tracks(in.pistes); // the part of each note, for the checks' lists

    // The notes give at most kMaxEntries + 2 entries (a slot past kMaxEntries ends the
    // conversion): room for them is taken at once, which costs only the pages the entries use.
    EntryTable notes;
    notes.reserve(kMaxEntries + 2);
    r.note_events.clear();
    ListingLines lines(listing);
    std::string_view line;
    while (lines.next(line)) {
        if (listing_code_is(line, "HEAD")) r.head_seen = true;
        if (!listing_code_is(line, "NOTE")) continue;
        if (!chosen.takes_all() &&
            !chosen.takes(lines.offset(), static_cast<int>(val(note_channel_field(line)))))
            continue;
        NoteEvent& e = r.note_events.emplace_back(note_event(line, t, g));
        const std::size_t k = tracks.at(lines.offset());
        e.part = {k == TrackCursor::npos ? -1 : in.pistes[k].number,
                  static_cast<int>(val(note_channel_field(line)))};
        char note[5];
        const bool playable = note_text(line, t, note);
        const bool on_a_track = playable && in_scale(scale, val(note_number_field(line)) + t);
        if (scale.check && !on_a_track) ++r.notes_hors_gamme;
        if (on_a_track) r.trous = true;
        if (playable && !add_note(line, std::string_view(note, sizeof note), g, notes))
            return too_many(std::move(r));
    }

    notes.sort();
    const double E = notes.empty() ? 0.0 : notes.position(notes.size() - 1);
    if (!(E * r.duree_pas_ms <= kLongestPieceMs)) {
        r.status = PlanStatus::Refused;
        r.message = "Conversion impossible : durée du morceau hors limites (vitesse "
                    "d'avancement trop faible)";
        return r;
    }
    set_end_values(E, r);
    StopsResult stops = calcul_pas_y(std::move(notes), g.p);
    if (stops.status != PlanStatus::Ok) return too_many(std::move(r));
    r.punch_list = std::move(stops.list);
    r.stops = std::move(stops.stops);
    r.entry_count_text = std::move(stops.entry_count_text);
    set_texts(E, in.decimal_separator, r);
    return r;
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
    name.remove_suffix(std::min<std::size_t>(4, name.size()));
    return std::string(name);
}

std::string nom_livre(std::string_view fichier_midi) {
    const std::size_t slash = fichier_midi.rfind('/');
    std::string_view name =
        slash == std::string_view::npos ? fichier_midi : fichier_midi.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

bool locale_number(std::string_view text, char separator, double& out) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const ScannedNumber n = scan_number(text, {true, separator, false});
    if (!n.found() || n.length != text.size()) return false;
    out = n.value;
    return true;
}

} // namespace grivo::score
