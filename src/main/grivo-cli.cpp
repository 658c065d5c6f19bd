// grivo-cli: the event listing and the punch plan of a MIDI file, from the command line, through
// the same reader and conversion as the window.
//
//   grivo-cli listing FICHIER.mid
//   grivo-cli plan FICHIER.mid [--parametres FICHIER.set]

#include "config/parameter_fields.h"
#include "config/set_file.h"
#include "score/conversion.h"
#include "score/midi_reader.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace grivo;

namespace {

constexpr int kReaderFailed = 1;
constexpr int kUsageOrRefused = 2;
constexpr int kOutputFailed = 3;

const char* const kUsage = "Utilisation :\n"
                           "  grivo-cli listing FICHIER.mid\n"
                           "  grivo-cli plan FICHIER.mid [--parametres FICHIER.set]\n";

struct Arguments {
    std::string command;
    std::string midi;
    std::optional<std::string> parametres;
};

std::optional<Arguments> parse(const std::vector<std::string>& args) {
    if (args.size() < 2) return std::nullopt;
    Arguments a{args[0], {}, {}};
    if (a.command != "listing" && a.command != "plan") return std::nullopt;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (a.command == "plan" && args[i] == "--parametres" && i + 1 < args.size() &&
            !a.parametres) {
            a.parametres = args[++i];
        } else if (a.midi.empty() && !args[i].empty() && args[i].rfind("--", 0) != 0) {
            a.midi = args[i];
        } else {
            return std::nullopt;
        }
    }
    if (a.midi.empty()) return std::nullopt;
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

// A working folder of its own, removed when the command ends.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "grivo-cli-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Settings of the parameter file over the design defaults; an error text when unreadable.
std::string load_settings(const std::string& path, score::ConversionSettings& s) {
    const config::ParameterFileRead file = config::read_parameter_file(path);
    if (!file.ok) return "impossible de lire le fichier de paramètres " + path + " : " + file.why;
    std::map<std::string, std::string, std::less<>> given;
    for (const config::SetAssignment& a : file.set.assignments)
        given[a.field] = a.text;
    s = score::conversion_settings_from([&given](std::string_view name) {
        const auto found = given.find(name);
        return found != given.end() ? found->second : config::default_field_text(name);
    });
    if (!file.set.complete())
        std::cerr << "grivo-cli: lecture du fichier de paramètres arrêtée à la ligne "
                  << file.set.stoppedAtLine << "\n";
    return {};
}

// The listing written straight to standard output as the reader makes it.
int print_listing(const Arguments& a) {
    const score::ReadStatus read = score::lecture_midi_into(a.midi, std::cout);
    if (read.code_lecture == score::ReadCode::CannotWriteListing)
        return fail("impossible d'écrire sur la sortie standard", kOutputFailed);
    if (!read.ok()) return fail(read.message_lecture, kReaderFailed);
    return 0;
}

int print_plan(const Arguments& a) {
    score::ConversionInput in;
    in.settings = score::default_conversion_settings();
    in.fichier_midi = a.midi;
    in.decimal_separator = operator_separator();
    if (a.parametres) {
        const std::string error = load_settings(*a.parametres, in.settings);
        if (!error.empty()) return fail(error, kUsageOrRefused);
    }
    TempFolder folder;
    if (folder.path().empty()) return fail("impossible de créer un dossier temporaire", 1);
    const std::string listing = folder.path() + "/midid.dat";
    const score::ReadStatus read = score::lecture_midi(a.midi, listing);
    in.code_lecture = read.code_lecture;

    const score::ConversionResult r = score::conversion_fichier(in, listing);
    if (r.status != score::PlanStatus::Ok) {
        if (!read.ok()) fail(read.message_lecture, kReaderFailed);
        return fail(r.message, kUsageOrRefused);
    }
    for (const auto& e : r.punch_list.entries())
        std::cout << e << "\n";
    std::cout << r.service_message << "\n" << r.texte_duree << "\n" << r.texte_longueur << "\n";
    // The plan of what was read is printed; the failure is still the command's outcome.
    if (!read.ok()) return fail(read.message_lecture, kReaderFailed);
    return 0;
}

int run(const Arguments& a) {
    const int status = a.command == "listing" ? print_listing(a) : print_plan(a);
    std::cout.flush();
    if (!std::cout) return fail("impossible d'écrire sur la sortie standard", kOutputFailed);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::optional<Arguments> a = parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!a) {
        std::cerr << kUsage;
        return kUsageOrRefused;
    }
    try {
        return run(*a);
    } catch (const std::exception& e) {
        return fail(std::string("erreur inattendue : ") + e.what(), kReaderFailed);
    }
}
