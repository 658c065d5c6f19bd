/*
 * Makes the plan of a MIDI file out of the parsed arguments and words the failures for standard
 * error. make_plan leads: it lays the parameter file over the defaults, has the MIDI file read
 * into a listing in a TempFolder, matches the part options against the parts found there, sets the
 * arrangement and converts. The order matters, since the settings come from the finished fields
 * and the choices need the parts. What it gathers travels in one Plan, which checks_text reads
 * afterwards. When there is no plan, the message is written at once and the caller gets an exit
 * status.
 */
#include "cli_plan.h"

#include "app/numbers.h"
#include "cli_help.h"
#include "config/parameter_fields.h"
#include "config/set_file.h"
#include "score/arrangement.h"
#include "score/book_checks.h"
#include "score/read_status_text.h"
#include "score/tracks_and_channels.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace grivo::cli {

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "grivo-cli-XXXXXX").string();
    // mkdtemp writes the real name into pattern in place. path_ is set on success alone, so an
    // empty path tells make_plan of the failure and leaves the destructor nothing to remove.
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
    // Takes the failure of a removal as a code instead of an exception, which would end the
    // program if it left a destructor.
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::string load_settings(const std::string& path, Fields& fields) {
    const config::ParameterFileRead file = config::read_parameter_file(path);
    if (!file.ok) return "impossible de lire le fichier de paramètres " + path + " : " + file.why;
    for (const config::SetAssignment& a : file.set.assignments)
        fields.given[a.field] = a.text;
    // A file read in part is no failure: the fields before the stop are kept, the others fall back
    // on the defaults, and a warning is written.
    if (!file.set.complete())
        std::cerr << "grivo-cli: lecture du fichier de paramètres arrêtée à la ligne "
                  << file.set.stoppedAtLine << "\n";
    return {};
}

namespace {

// The parts of the file the options choose: those --pistes names (every one without it) less
// those --sans-pistes names; nullopt for every part. False, with the message, when a list is
// no list or names a part the file does not have.
bool chosen_parts(const Arguments& a, const std::vector<score::PartSummary>& parts,
                  std::optional<std::vector<score::TrackChannel>>& chosen, std::string& why) {
    // nullopt stands for every part, an empty list for none: "--pistes 2 --sans-pistes 2" ends
    // with the latter.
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
    // Without --pistes every part counts as taken; what --sans-pistes covers then goes, even when
    // --pistes names it too.
    for (const score::PartSummary& part : parts)
        if ((!a.pistes || covered(taken, part.part)) && !covered(left, part.part))
            chosen->push_back(part.part);
    return true;
}

} // namespace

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

int fail_reading(const score::ReadStatus& read, const std::string& midi) {
    // lstat looks at the link itself, so a link whose target is gone does not count as missing.
    // errno must be read before another call can change it.
    struct stat st {};
    const bool missing = ::lstat(midi.c_str(), &st) != 0 && errno == ENOENT;
    const std::string meaning = score::lecture_en_francais(read.code_lecture, missing, midi);
    if (!meaning.empty()) fail(meaning, kReaderFailed);
    return fail(read.message_lecture, kReaderFailed);
}

int refuse_arguments(const Parsed& p) {
    if (!p.refus.empty()) std::cerr << "grivo-cli: " << p.refus << "\n";
    // p.command is empty when no known command was named; the search then gives nullptr and the
    // summary is printed.
    const CommandHelp* c = command_named(p.command);
    std::cerr << (c ? command_help(*c) : summary());
    return kUsageOrRefused;
}

// The operator's decimal separator: "," when the locale of the environment uses it, else ".".
// The C locale is put back at once: the lenient number reading relies on it.
char operator_separator() {
    char separator = '.';
    if (std::setlocale(LC_ALL, "")) {
        // Read before the C locale returns, since setlocale may overwrite what localeconv points
        // to. When the environment's locale cannot be set, the point stays.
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
    // A negative width in the side file falls back on the default, and 0 is kept. --touche needs
    // no such test, as take_value has refused negative ones.
    return annexe.largeur_touche_mm && *annexe.largeur_touche_mm >= 0
               ? *annexe.largeur_touche_mm
               : score::kLargeurToucheParDefaut;
}

namespace {

// The semitones of each part --transposition-partie names (the last one given for a part), in
// the order of the parts; false, with the message, for a part the file does not have.
bool part_transpositions(const Arguments& a, const std::vector<score::PartSummary>& parts,
                         std::vector<score::PartTransposition>& out, std::string& why) {
    // A pattern may cover several parts, and a later one overwrites: 2=3 then 2:1=5 gives 5 to
    // channel 1 of track 2 and 3 to its other channels. The map's order makes the result follow
    // the parts.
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
    // Zeros go after the overwriting, so 2:1=0 can cancel what 2=3 gave to that channel.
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
    // The result replaces the whole of plan.choix, so the chosen parts, the transposition and the
    // part shifts must be in it before this call.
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
        // Must come before conversion_settings_from and arrangement_choisi, which are handed these
        // fields.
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
    // Noted before contenu_du_listing is given the stream, since reading to its end could make the
    // test false.
    const bool listed = static_cast<bool>(text);
    plan.contents = score::contenu_du_listing(text, plan.read.pistes);
    std::string why;
    if (!chosen_parts(a, plan.contents.parts, plan.choix.chosen, why) ||
        !part_transpositions(a, plan.contents.parts, plan.choix.arrangement.transpositions, why)) {
        // A failed read is told first, as it may be why the part is not there; the status is still
        // that of a refused argument.
        if (!plan.read.ok()) fail_reading(plan.read, a.midi);
        status = fail(why, kUsageOrRefused);
        return std::nullopt;
    }
    plan.choix.transposition = a.transposition;
    arrangement_choisi(a, plan, in.settings);
    in.choix = plan.choix;
    // plan.result keeps its initial value then, and a failed read is left in plan.read for the
    // caller to look at.
    if (!convert) return plan;
    // The notes read once: the conversion of the listing without reading it again.
    plan.result = listed ? score::conversion_des_notes(in, plan.contents)
                         : score::conversion_fichier(in, listing);
    if (plan.result.status != score::PlanStatus::Ok) {
        if (!plan.read.ok()) fail_reading(plan.read, a.midi);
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

std::string checks_text(const Plan& plan, bool say_none) {
    const score::CheckSettings settings =
        score::check_settings_from(plan.fields, plan.annexe.percussion);
    // Checks the converted notes, so the plan must have been made with convert true.
    const score::BookChecks c = score::verifications(plan.result.note_events, settings);
    const score::Decompte d = score::decompte(c);
    if (!say_none && d == score::Decompte{}) return {};
    std::string out = "Vérifications du carton : " + score::resume_verifications(d) + "\n";
    for (const score::CheckLine& l : score::lignes_verifications(
             c, note_names(plan.fields), plan.contents.parts, operator_separator()))
        out += std::string("  ") + l.kind + " : " + l.text + "\n";
    return out;
}

} // namespace grivo::cli
