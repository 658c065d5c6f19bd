// grivo-cli: the event listing and the punch plan of a MIDI file, from the command line, through
// the same reader and conversion as the window.
//
//   grivo-cli listing FICHIER.mid
//   grivo-cli plan FICHIER.mid [--parametres FICHIER.set]

#include "config/set_file.h"
#include "score/conversion.h"
#include "score/midi_reader.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace grivo;

namespace {

constexpr int kReaderFailed = 1;
constexpr int kUsageOrRefused = 2;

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

bool read_file(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

void apply(const config::SetAssignment& a, score::ConversionSettings& s) {
    struct Text {
        const char* field;
        std::string score::ConversionSettings::*member;
    };
    static const Text texts[] = {
        {"NbpasY", &score::ConversionSettings::NbpasY},
        {"PasmotY", &score::ConversionSettings::PasmotY},
        {"vitesse", &score::ConversionSettings::vitesse},
        {"Poincon", &score::ConversionSettings::Poincon},
        {"Text16", &score::ConversionSettings::Text16},
        {"NBTouches", &score::ConversionSettings::NBTouches},
        {"PontY", &score::ConversionSettings::PontY},
        {"Text17", &score::ConversionSettings::Text17},
    };
    for (const Text& t : texts)
        if (a.field == t.field) s.*t.member = a.text;
    if (a.field == "Check4") s.Check4 = a.text == "1";
    if (a.field == "Check5") s.Check5 = a.text == "1";
    for (std::size_t i = 1; i <= s.Note.size(); ++i)
        if (a.field == "Note(" + std::to_string(i) + ")") s.Note[i - 1] = a.text;
}

// Settings of the parameter file over the design defaults; an error text when unreadable.
std::string load_settings(const std::string& path, score::ConversionSettings& s) {
    std::string bytes;
    if (!read_file(path, bytes)) return "impossible de lire le fichier de paramètres " + path;
    const config::SetReadResult set = config::read_set_lines(config::split_lines(bytes));
    for (const auto& a : set.assignments)
        apply(a, s);
    if (!set.complete())
        std::cerr << "grivo-cli: lecture du fichier de paramètres arrêtée à la ligne "
                  << set.stoppedAtLine << "\n";
    return {};
}

int print_listing(const std::string& listing) {
    std::string bytes;
    if (!read_file(listing, bytes)) return fail("impossible de lire " + listing, kReaderFailed);
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return 0;
}

int print_plan(const Arguments& a, const std::string& listing) {
    score::ConversionInput in;
    in.settings = score::default_conversion_settings();
    in.fichier_midi = a.midi;
    in.decimal_separator = operator_separator();
    if (a.parametres) {
        const std::string error = load_settings(*a.parametres, in.settings);
        if (!error.empty()) return fail(error, kUsageOrRefused);
    }
    const score::ConversionResult r = score::conversion_fichier(in, listing);
    if (r.status != score::PlanStatus::Ok) return fail(r.message, kUsageOrRefused);
    for (const auto& e : r.punch_list.entries())
        std::cout << e << "\n";
    std::cout << r.Label_defautP << "\n" << r.texte_duree << "\n" << r.texte_longueur << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Arguments> a = parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!a) {
        std::cerr << kUsage;
        return kUsageOrRefused;
    }
    TempFolder folder;
    if (folder.path().empty()) return fail("impossible de créer un dossier temporaire", 1);
    const std::string listing = folder.path() + "/midid.dat";

    const score::ReadStatus read = score::lecture_midi(a->midi, listing);
    const int status = a->command == "listing" ? print_listing(listing) : print_plan(*a, listing);
    std::cout.flush();
    if (read.code_lecture == 0) return status;
    fail(read.message_lecture, kReaderFailed);
    return status != 0 ? status : kReaderFailed;
}
