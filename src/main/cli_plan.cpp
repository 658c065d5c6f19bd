#include "cli_plan.h"

#include "config/parameter_fields.h"
#include "config/set_file.h"
#include "score/book_checks.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace grivo::cli {

const char* const kUsage =
    "Utilisation :\n"
    "  grivo-cli listing FICHIER.mid\n"
    "  grivo-cli plan FICHIER.mid [--parametres FICHIER.set]\n"
    "  grivo-cli export FICHIER.mid [--parametres FICHIER.set] --svg|--pdf|--dxf SORTIE\n"
    "            [--page A4|A3|long] [--saignee MM]\n"
    "  grivo-cli --help\n";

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

} // namespace

std::optional<Arguments> parse(const std::vector<std::string>& args) {
    if (args.size() < 2) return std::nullopt;
    Arguments a;
    a.command = args[0];
    if (a.command != "listing" && a.command != "plan" && a.command != "export") return std::nullopt;
    const bool plan = a.command != "listing";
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
        } else {
            return std::nullopt;
        }
    }
    if (a.midi.empty()) return std::nullopt;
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

std::optional<Plan> make_plan(const Arguments& a, int& status) {
    Plan plan;
    if (a.parametres) {
        const std::string error = load_settings(*a.parametres, plan.fields);
        if (!error.empty()) {
            status = fail(error, kUsageOrRefused);
            return std::nullopt;
        }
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
    plan.result = score::conversion_fichier(in, listing);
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
    const score::BookChecks c =
        score::verifications(plan.result.note_events, score::check_settings_from(plan.fields));
    const config::NoteNames names = note_names(plan.fields);
    const char sep = operator_separator();
    std::string out =
        "Vérifications du carton : " +
        score::resume_verifications(c.fusions.size(), c.ponts.size(), c.hors_gamme.size(), 0) +
        "\n";
    auto line = [&](const char* kind, int note, double ms, long step, int track) {
        const std::string& name = names[static_cast<std::size_t>(std::clamp(note, 0, 127))];
        out += std::string("  ") + kind + " : " +
               score::ligne_verification(name, note, ms, step, track, sep) + "\n";
    };
    for (const score::NoteCheck& k : c.fusions)
        line("Note fusionnée", k.note, k.temps_ms, k.step, k.track);
    for (const score::NoteCheck& k : c.ponts)
        line("Pont trop fin", k.note, k.temps_ms, k.step, k.track);
    for (const score::NoteHors& n : c.hors_gamme)
        line("Note hors gamme", n.note, n.temps_ms, n.step, 0);
    return out;
}

} // namespace grivo::cli
