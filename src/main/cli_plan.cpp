#include "cli_plan.h"

#include "app/numbers.h"
#include "config/parameter_fields.h"
#include "config/set_file.h"
#include "score/arrangement.h"
#include "score/book_checks.h"
#include "score/tracks_and_channels.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace grivo::cli {

const char* const kUsage =
    "Utilisation :\n"
    "  grivo-cli listing FICHIER.mid\n"
    "  grivo-cli plan FICHIER.mid [--parametres FICHIER.set] [CHOIX]\n"
    "  grivo-cli export FICHIER.mid [--parametres FICHIER.set] [CHOIX] --svg|--pdf|--dxf SORTIE\n"
    "            [--page A4|A3|long] [--saignee MM]\n"
    "  grivo-cli pistes FICHIER.mid\n"
    "  grivo-cli gamme FICHIER.mid [--parametres FICHIER.set] [CHOIX sans --transposition]\n"
    "  grivo-cli audio FICHIER.mid [--parametres FICHIER.set] [CHOIX] [--wav SORTIE.wav] "
    "[--midi SORTIE.mid] [--source carton|fichier] [--programme 1-128] [--touche MM] "
    "[--soundfont FICHIER.sf2]\n"
    "  grivo-cli --help\n"
    "CHOIX : [--pistes LISTE] [--sans-pistes LISTE] [--transposition DEMI-TONS]\n"
    "        [--sans-percussion] [--transposition-partie PISTE[:CANAL]=DEMI-TONS]...\n"
    "        [--replier] [--unissons] [--separer] [--elargir-ponts] [--auto]\n"
    "LISTE : PISTE, PISTE:CANAL ou :CANAL, séparés par des virgules\n";

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "grivo-cli-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

namespace {

// The fields of the parameter file; an error text when unreadable.
std::string load_settings(const std::string& path, Fields& fields) {
    const config::ParameterFileRead file = config::read_parameter_file(path);
    if (!file.ok) return "impossible de lire le fichier de paramètres " + path + " : " + file.why;
    for (const config::SetAssignment& a : file.set.assignments)
        fields.given[a.field] = a.text;
    if (!file.set.complete())
        std::cerr << "grivo-cli: lecture du fichier de paramètres arrêtée à la ligne "
                  << file.set.stoppedAtLine << "\n";
    return {};
}

// A whole number within lowest..highest, written in full ("+3" and "-12" too).
bool whole_in(const std::string& text, int lowest, int highest, int& out) {
    std::string_view t = text;
    const bool negative = !t.empty() && t.front() == '-';
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    long long v = 0;
    if (!digits_only(t, v, 4)) return false;
    v = negative ? -v : v;
    if (v < lowest || v > highest) return false;
    out = static_cast<int>(v);
    return true;
}

// The commands an option of the table below belongs to.
enum Commands : unsigned { kPlan = 1, kExport = 2, kGamme = 4, kAudio = 8 };
constexpr unsigned kChoosing = kPlan | kExport | kGamme | kAudio;

unsigned command_bit(const std::string& command) {
    return command == "plan"     ? kPlan
           : command == "export" ? kExport
           : command == "gamme"  ? kGamme
           : command == "audio"  ? kAudio
                                 : 0u;
}

// "PISTE[:CANAL]=N": the part named (a track needed) and its semitones.
bool part_shift(const std::string& v, std::pair<score::PartPattern, int>& out) {
    const std::size_t equals = v.rfind('=');
    if (equals == std::string::npos) return false;
    std::vector<score::PartPattern> parts;
    if (!score::motifs_de_parties(std::string_view(v).substr(0, equals), parts) ||
        parts.size() != 1 || !parts.front().track)
        return false;
    out.first = parts.front();
    return whole_in(v.substr(equals + 1), -127, 127, out.second);
}

// The options of the conversion's choices and of the sound, the commands that take each, and
// how each takes its value (false: refused, or given twice where it may not be).
struct ChoiceOption {
    const char* name;
    unsigned commands;
    bool value; // takes the next argument
    bool (*take)(Arguments& a, const std::string& v);
};
const ChoiceOption kChoiceOptions[] = {
    {"--pistes", kChoosing, true,
     [](Arguments& a, const std::string& v) { return !a.pistes && (a.pistes = v, true); }},
    {"--sans-pistes", kChoosing, true,
     [](Arguments& a, const std::string& v) {
         return !a.sans_pistes && (a.sans_pistes = v, true);
     }},
    {"--transposition", kPlan | kExport | kAudio, true,
     [](Arguments& a, const std::string& v) {
         a.transposition_donnee = true;
         return whole_in(v, -127, 127, a.transposition);
     }},
    {"--sans-percussion", kChoosing, false,
     [](Arguments& a, const std::string&) { return a.sans_percussion = true; }},
    {"--transposition-partie", kChoosing, true,
     [](Arguments& a, const std::string& v) {
         std::pair<score::PartPattern, int> shift;
         if (!part_shift(v, shift)) return false;
         a.transpositions_parties.push_back(shift);
         return true;
     }},
    {"--replier", kChoosing, false,
     [](Arguments& a, const std::string&) { return a.replier = true; }},
    {"--unissons", kChoosing, false,
     [](Arguments& a, const std::string&) { return a.unissons = true; }},
    {"--separer", kChoosing, false,
     [](Arguments& a, const std::string&) { return a.separer = true; }},
    {"--elargir-ponts", kChoosing, false,
     [](Arguments& a, const std::string&) { return a.elargir = true; }},
    {"--auto", kChoosing, false,
     [](Arguments& a, const std::string&) { return a.automatique = true; }},
    {"--wav", kAudio, true,
     [](Arguments& a, const std::string& v) { return !a.wav && !v.empty() && (a.wav = v, true); }},
    {"--midi", kAudio, true,
     [](Arguments& a, const std::string& v) {
         return !a.midi_out && !v.empty() && (a.midi_out = v, true);
     }},
    {"--source", kAudio, true,
     [](Arguments& a, const std::string& v) {
         a.from_file = v == "fichier";
         return v == "carton" || v == "fichier";
     }},
    {"--programme", kAudio, true,
     [](Arguments& a, const std::string& v) {
         if (!whole_in(v, 1, 128, a.programme)) return false;
         a.programme -= 1;
         return true;
     }},
    {"--touche", kAudio, true,
     [](Arguments& a, const std::string& v) {
         const ScannedNumber n = scan_number(v, {false, '.', false});
         if (!n.found() || n.length != v.size() || !(n.value >= 0)) return false;
         a.touche_mm = n.value;
         return true;
     }},
    {"--soundfont", kAudio, true,
     [](Arguments& a, const std::string& v) {
         return !v.empty() && !a.soundfont && (a.soundfont = v, true);
     }},
};

// One option of the table at `args[i]` for the command; false when it is none of them or its
// value is refused (then said in `why`).
bool choice_option(const std::vector<std::string>& args, std::size_t& i, Arguments& a,
                   std::string* why) {
    for (const ChoiceOption& o : kChoiceOptions) {
        if (args[i] != o.name || !(o.commands & command_bit(a.command))) continue;
        if (o.value && i + 1 >= args.size()) return false;
        const std::string& v = o.value ? args[i + 1] : args[i];
        if (!o.take(a, v)) {
            if (why && o.value) *why = "valeur refusée pour " + args[i] + " : " + v;
            return false;
        }
        i += o.value ? 1 : 0;
        return true;
    }
    return false;
}

// The parts of the file the options choose: those --pistes names (every one without it) less
// those --sans-pistes names; nullopt for every part. False, with the message, when a list is
// no list or names a part the file does not have.
bool chosen_parts(const Arguments& a, const std::vector<score::PartSummary>& parts,
                  std::optional<std::vector<score::TrackChannel>>& chosen, std::string& why) {
    chosen.reset();
    if (!a.pistes && !a.sans_pistes) return true;
    const auto patterns = [&](const std::string& list, std::vector<score::PartPattern>& out) {
        if (!score::motifs_de_parties(list, out)) {
            why = "liste de pistes incorrecte : " + list;
            return false;
        }
        for (const score::PartPattern& p : out) {
            bool found = false;
            for (const score::PartSummary& part : parts)
                found = found || score::motif_couvre(p, part.part);
            if (!found) {
                why = "aucune piste du fichier ne répond à " + p.text;
                return false;
            }
        }
        return true;
    };
    std::vector<score::PartPattern> taken, left;
    if (a.pistes && !patterns(*a.pistes, taken)) return false;
    if (a.sans_pistes && !patterns(*a.sans_pistes, left)) return false;
    const auto covered = [](const std::vector<score::PartPattern>& ps,
                            const score::TrackChannel& t) {
        for (const score::PartPattern& p : ps)
            if (score::motif_couvre(p, t)) return true;
        return false;
    };
    chosen.emplace();
    for (const score::PartSummary& part : parts)
        if ((!a.pistes || covered(taken, part.part)) && !covered(left, part.part))
            chosen->push_back(part.part);
    return true;
}

} // namespace

std::optional<Arguments> parse(const std::vector<std::string>& args, std::string* why) {
    if (args.size() < 2) return std::nullopt;
    Arguments a;
    a.command = args[0];
    static const std::set<std::string> kCommands = {"listing", "plan",  "export",
                                                    "pistes",  "gamme", "audio"};
    if (!kCommands.count(a.command)) return std::nullopt;
    const bool plan = a.command != "listing" && a.command != "pistes";
    const bool exporting = a.command == "export";
    for (std::size_t i = 1; i < args.size(); ++i) {
        const bool value = i + 1 < args.size();
        if (plan && args[i] == "--parametres" && value && !a.parametres) {
            a.parametres = args[++i];
        } else if (exporting && args[i] == "--svg" && value && !a.svg && !a.pdf && !a.dxf) {
            a.svg = args[++i];
        } else if (exporting && args[i] == "--pdf" && value && !a.svg && !a.pdf && !a.dxf) {
            a.pdf = args[++i];
        } else if (exporting && args[i] == "--dxf" && value && !a.svg && !a.pdf && !a.dxf) {
            a.dxf = args[++i];
        } else if (exporting && args[i] == "--saignee" && value && !a.saignee) {
            double k = 0;
            if (!score::locale_number(args[++i], '.', k) || !(k >= 0) || k > 10)
                return std::nullopt;
            a.saignee = k;
        } else if (exporting && args[i] == "--page" && value && !a.page) {
            score::PageFormat f{};
            if (!score::page_format_from(args[++i], f)) return std::nullopt;
            a.page = f;
        } else if (a.midi.empty() && !args[i].empty() && args[i].rfind("--", 0) != 0) {
            a.midi = args[i];
        } else if (!choice_option(args, i, a, why)) {
            return std::nullopt;
        }
    }
    if (a.midi.empty()) return std::nullopt;
    if (a.command == "audio" && !a.wav && !a.midi_out) return std::nullopt;
    const std::optional<std::string>& out = a.svg ? a.svg : a.pdf ? a.pdf : a.dxf;
    if (exporting && (!out || out->empty())) return std::nullopt;
    return a;
}

// Messages carry CR LF line breaks for the message boxes; a terminal wants LF.
std::string for_terminal(std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

int fail(const std::string& message, int status) {
    std::cerr << "grivo-cli: " << for_terminal(message) << "\n";
    return status;
}

// The operator's decimal separator: "," when the locale of the environment uses it, else ".".
// The C locale is put back at once: the lenient number reading relies on it.
char operator_separator() {
    char separator = '.';
    if (std::setlocale(LC_ALL, "")) {
        const std::lconv* conv = std::localeconv();
        if (conv && conv->decimal_point && conv->decimal_point[0] == ',') separator = ',';
    }
    std::setlocale(LC_ALL, "C");
    return separator;
}

std::string Fields::operator()(std::string_view name) const {
    const auto found = given.find(name);
    return found != given.end() ? found->second : config::default_field_text(name);
}

double key_width(const Arguments& a, const config::AnnexeInstrument& annexe) {
    if (a.touche_mm) return *a.touche_mm;
    return annexe.largeur_touche_mm && *annexe.largeur_touche_mm >= 0
               ? *annexe.largeur_touche_mm
               : score::kLargeurToucheParDefaut;
}

namespace {

// The semitones of each part --transposition-partie names (the last one given for a part), in
// the order of the parts; false, with the message, for a part the file does not have.
bool part_transpositions(const Arguments& a, const std::vector<score::PartSummary>& parts,
                         std::vector<score::PartTransposition>& out, std::string& why) {
    std::map<score::TrackChannel, int> shifts;
    for (const auto& [pattern, n] : a.transpositions_parties) {
        bool found = false;
        for (const score::PartSummary& part : parts)
            if (score::motif_couvre(pattern, part.part)) {
                shifts[part.part] = n;
                found = true;
            }
        if (!found) {
            why = "aucune piste du fichier ne répond à " + pattern.text;
            return false;
        }
    }
    out.clear();
    for (const auto& [part, n] : shifts)
        if (n != 0) out.push_back({part, n});
    return true;
}

// The arrangement the options ask for, with the instrument's values.
void arrangement_choisi(const Arguments& a, Plan& plan, const score::ConversionSettings& s) {
    score::Arrangement values;
    values.percussion = plan.annexe.percussion;
    values.pont_min_mm = val(plan.fields("Text14"));
    values.largeur_touche_mm = key_width(a, plan.annexe);
    score::Arrangement& arr = plan.choix.arrangement;
    arr.sans_percussion = a.sans_percussion;
    arr.replier = a.replier;
    arr.unissons = a.unissons;
    arr.separer = a.separer;
    arr.elargir = a.elargir;
    arr.percussion = values.percussion;
    arr.pont_min_mm = values.pont_min_mm;
    arr.largeur_touche_mm = values.largeur_touche_mm;
    if (a.automatique)
        plan.choix =
            score::arrangement_automatique(plan.contents.notes, plan.choix, values,
                                           score::contexte_arrangement(s), a.transposition_donnee);
}

} // namespace

std::optional<Plan> make_plan(const Arguments& a, int& status, bool convert) {
    Plan plan;
    if (a.parametres) {
        const std::string error = load_settings(*a.parametres, plan.fields);
        if (!error.empty()) {
            status = fail(error, kUsageOrRefused);
            return std::nullopt;
        }
        // The instrument's side file: its minimum bridge is the bridge planner's "Mini".
        plan.annexe = config::annexe_instrument(*a.parametres);
        if (plan.annexe.pont_min_mm) plan.fields.given["Text14"] = *plan.annexe.pont_min_mm;
    }
    score::ConversionInput in;
    in.settings = score::conversion_settings_from(plan.fields);
    in.fichier_midi = a.midi;
    in.decimal_separator = operator_separator();
    TempFolder folder;
    if (folder.path().empty()) {
        status = fail("impossible de créer un dossier temporaire", 1);
        return std::nullopt;
    }
    const std::string listing = folder.path() + "/midid.dat";
    plan.read = score::lecture_midi(a.midi, listing);
    in.code_lecture = plan.read.code_lecture;
    in.pistes = plan.read.pistes;
    std::ifstream text(listing, std::ios::binary);
    const bool listed = static_cast<bool>(text);
    plan.contents = score::contenu_du_listing(text, plan.read.pistes);
    std::string why;
    if (!chosen_parts(a, plan.contents.parts, plan.choix.chosen, why) ||
        !part_transpositions(a, plan.contents.parts, plan.choix.arrangement.transpositions, why)) {
        if (!plan.read.ok()) fail(plan.read.message_lecture, kReaderFailed);
        status = fail(why, kUsageOrRefused);
        return std::nullopt;
    }
    plan.choix.transposition = a.transposition;
    arrangement_choisi(a, plan, in.settings);
    in.choix = plan.choix;
    if (!convert) return plan;
    // The notes read once: the conversion of the listing without reading it again.
    plan.result = listed ? score::conversion_des_notes(in, plan.contents)
                         : score::conversion_fichier(in, listing);
    if (plan.result.status != score::PlanStatus::Ok) {
        if (!plan.read.ok()) fail(plan.read.message_lecture, kReaderFailed);
        status = fail(plan.result.message, kUsageOrRefused);
        return std::nullopt;
    }
    return plan;
}

config::NoteNames note_names(const Fields& fields) {
    config::NoteNames nom_note{};
    config::build_note_names(nom_note, fields("Check3") == "1");
    return nom_note;
}

std::string checks_text(const Plan& plan) {
    score::CheckSettings settings = score::check_settings_from(plan.fields);
    for (const auto& [note, track] : plan.annexe.percussion)
        settings.pistes_percussion.push_back(track);
    const score::BookChecks c = score::verifications(plan.result.note_events, settings);
    const config::NoteNames names = note_names(plan.fields);
    const char sep = operator_separator();
    std::string out =
        "Vérifications du carton : " + score::resume_verifications(score::decompte(c)) + "\n";
    auto line = [&](const char* kind, int note, double ms, long step, int track) {
        const std::string& name = names[static_cast<std::size_t>(std::clamp(note, 0, 127))];
        out += std::string("  ") + kind + " : " +
               score::ligne_verification(name, note, ms, step, track, sep) + "\n";
    };
    for (const score::NoteCheck& k : c.fusions)
        line("Note fusionnée", k.note, k.temps_ms, k.step, k.track);
    for (const score::NoteCheck& k : c.fusions)
        if (k.inseparable) line("Paire inséparable", k.note, k.temps_ms, k.step, k.track);
    for (const score::NoteCheck& k : c.ponts)
        line("Pont trop fin", k.note, k.temps_ms, k.step, k.track);
    for (const score::NoteHors& n : c.hors_gamme)
        line("Note hors gamme", n.note, n.temps_ms, n.step, 0);
    for (const score::NoteCheck& k : c.percussions)
        line("Percussion sur la mélodie", k.note, k.temps_ms, k.step, k.track);
    return out;
}

} // namespace grivo::cli
