#include "score/conversion.h"

#include "app/numbers.h"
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

// Values fixed for the whole conversion, in punch steps.
struct Geometry {
    double p = 0;     // punch length
    double h = 0;     // first punch after the note start: p / 2, halves to even
    double f = 0;     // finger length, added to every note when the finger is on
    double speed = 0; // Val(vitesse) / 1000: mm of cardboard per ms of music
    double pas = 0;   // pas_perfo_mm
    bool bridges = false;
    double P = 0;           // bridge period
    double bridge_from = 0; // shortest note that gets bridges
    bool check_scale = false;
    std::vector<double> scale; // note numbers of the tracks in use
};

double pas_perfo(const ConversionSettings& s) {
    return val(s.NbpasY) * val(s.PasmotY);
}

std::string_view field(std::string_view line, std::size_t at, std::size_t length) {
    return at < line.size() ? line.substr(at, length) : std::string_view{};
}

bool starts_with(std::string_view line, std::string_view code) {
    return line.size() >= code.size() && std::memcmp(line.data(), code.data(), code.size()) == 0;
}

// Lines of a listing without their end ("\n" and one "\r" before it), read in large pieces.
class ListingLines {
public:
    explicit ListingLines(std::istream& in) : in_(in), buf_(kPiece) {}

    bool next(std::string_view& line) {
        for (;;) {
            const char* from = buf_.data() + begin_;
            const void* nl = std::memchr(from, '\n', end_ - begin_);
            if (nl != nullptr) {
                const auto length = static_cast<std::size_t>(static_cast<const char*>(nl) - from);
                line = without_cr(std::string_view(from, length));
                begin_ += length + 1;
                return true;
            }
            if (!fetch()) break;
        }
        // The last line without its "\n", when there is one.
        if (begin_ == end_) return false;
        line = without_cr(std::string_view(buf_.data() + begin_, end_ - begin_));
        begin_ = end_;
        return true;
    }

private:
    static constexpr std::size_t kPiece = 64 * 1024;

    static std::string_view without_cr(std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

    // Keeps the unfinished line at the front and reads more after it; false at the end.
    bool fetch() {
        if (done_) return false;
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        if (buf_.size() - end_ < kPiece / 2) buf_.resize(buf_.size() * 2);
        in_.read(buf_.data() + end_, static_cast<std::streamsize>(buf_.size() - end_));
        const auto got = static_cast<std::size_t>(std::max<std::streamsize>(0, in_.gcount()));
        end_ += got;
        done_ = got == 0;
        return got != 0;
    }

    std::istream& in_;
    std::vector<char> buf_;
    std::size_t begin_ = 0, end_ = 0;
    bool done_ = false;
};

// A whole number from a real, kept inside the range of the type.
long long whole(double x) {
    if (!(x == x)) return 0;
    return static_cast<long long>(std::clamp(x, -9.0e18, 9.0e18));
}

bool bridges_asked(const ConversionSettings& s, char separator) {
    double ponty = 0;
    return locale_number(s.PontY, separator, ponty) && ponty != 0;
}

Geometry make_geometry(const ConversionSettings& s, char separator) {
    Geometry g;
    const double pas = pas_perfo(s);
    g.p = longueur_poincon(s.Poincon, pas);
    g.h = round_half_even(g.p / 2);
    g.f = s.finger_on ? val(s.finger_mm) / pas : 0.0;
    g.speed = val(s.vitesse) / 1000;
    g.pas = pas;
    g.bridges = bridges_asked(s, separator);
    g.P = int_floor(g.p + val(s.PontY));
    g.bridge_from = val(s.bridge_threshold) * g.p;
    g.check_scale = s.check_scale;
    if (g.check_scale) {
        const double n = std::min<double>(val(s.NBTouches), static_cast<double>(s.Note.size()));
        for (int i = 1; i <= n; ++i)
            g.scale.push_back(val(s.Note[i - 1]));
    }
    return g;
}

bool in_scale(const Geometry& g, double note) {
    return std::find(g.scale.begin(), g.scale.end(), note) != g.scale.end();
}

// A hole or slot from `position` to `end`; false once the list holds too many entries.
bool add_slot(EntryTable& entries, double position, std::string_view note, double end) {
    entries.add_note_start(position, note, end);
    entries.add_note_end(end, note);
    return entries.size() <= kMaxEntries;
}

// A position as the punch list writes it: the nearest whole step, halves away from zero.
long written_step(double position) {
    return static_cast<long>(std::clamp(round_half_away(position), -2.0e9, 2.0e9));
}

// The entries of one "NOTE" record; false once the list holds too many entries.
bool add_note(std::string_view line, const Geometry& g, EntryTable& entries,
              std::vector<NoteEvent>& events) {
    char note_text[5] = {' ', ' ', ' ', ' ', ' '}; // fixed columns even for a cut record
    const std::string_view note_field = field(line, 26, 5);
    std::copy(note_field.begin(), note_field.end(), note_text);
    const std::string_view note(note_text, sizeof note_text);
    // In the order written, left to right: grouping speed / pas first changes the last bit, and
    // at whole punch steps that moves a hole by one step.
    const double start = val(field(line, 4, 8)) * g.speed / g.pas;
    const double d = int_floor(val(field(line, 32, 5)) * g.speed / g.pas);
    const double first = start + g.h;
    const double last = (d > g.p ? first + d - g.p : first) + g.f;
    events.push_back({static_cast<int>(std::clamp(val(note), -1.0, 1.0e6)), written_step(first),
                      written_step(last), val(field(line, 4, 8))});

    if (!g.bridges || d < g.bridge_from) return add_slot(entries, first, note, last);
    double gate = int_floor(first / g.P) * g.P;
    double pos = first;
    while (gate <= last - g.P) {
        if (!add_slot(entries, pos, note, pos)) return false;
        gate += g.P;
        pos = gate;
    }
    return add_slot(entries, pos, note, last);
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
        r.service_message = "Prêt à perforer - " + r.texte_duree + " - " + r.texte_longueur;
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
    r.note_events.clear();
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
    const Geometry g = make_geometry(s, in.decimal_separator);

    // The notes give at most kMaxEntries + 2 entries (a slot past kMaxEntries ends the
    // conversion): room for them is taken at once, which costs only the pages the entries use.
    EntryTable notes;
    notes.reserve(kMaxEntries + 2);
    ListingLines lines(listing);
    std::string_view line;
    while (lines.next(line)) {
        if (starts_with(line, "HEAD")) r.head_seen = true;
        if (!starts_with(line, "NOTE")) continue;
        if (g.check_scale && !in_scale(g, val(field(line, 26, 5)))) ++r.notes_hors_gamme;
        if (!add_note(line, g, notes, r.note_events)) return too_many(std::move(r));
    }

    notes.sort();
    const double E = notes.empty() ? 0.0 : notes.position(notes.size() - 1);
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
