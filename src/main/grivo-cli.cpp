// grivo-cli: the event listing, the punch plan and the drawing of the book of a MIDI file, from
// the command line, through the same reader, conversion and drawing as the window.
//
//   grivo-cli listing FICHIER.mid
//   grivo-cli plan FICHIER.mid [--parametres FICHIER.set]
//   grivo-cli export FICHIER.mid [--parametres FICHIER.set] --svg|--pdf SORTIE [--page A4|A3|long]
//
// Only the export starts Qt (a QGuiApplication on the offscreen platform, for the fonts).

#include "book/book_export.h"
#include "config/note_names.h"
#include "config/parameter_fields.h"
#include "config/set_file.h"
#include "score/book_geometry.h"
#include "score/book_pages.h"
#include "score/conversion.h"
#include "score/midi_reader.h"

#include <QFile>
#include <QGuiApplication>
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

const char* const kUsage =
    "Utilisation :\n"
    "  grivo-cli listing FICHIER.mid\n"
    "  grivo-cli plan FICHIER.mid [--parametres FICHIER.set]\n"
    "  grivo-cli export FICHIER.mid [--parametres FICHIER.set] --svg|--pdf SORTIE "
    "[--page A4|A3|long]\n";

struct Arguments {
    std::string command;
    std::string midi;
    std::optional<std::string> parametres;
    std::optional<std::string> svg, pdf;
    std::optional<score::PageFormat> page;
};

std::optional<Arguments> parse(const std::vector<std::string>& args) {
    if (args.size() < 2) return std::nullopt;
    Arguments a{args[0], {}, {}, {}, {}, {}};
    if (a.command != "listing" && a.command != "plan" && a.command != "export") return std::nullopt;
    const bool plan = a.command != "listing";
    const bool exporting = a.command == "export";
    for (std::size_t i = 1; i < args.size(); ++i) {
        const bool value = i + 1 < args.size();
        if (plan && args[i] == "--parametres" && value && !a.parametres) {
            a.parametres = args[++i];
        } else if (exporting && args[i] == "--svg" && value && !a.svg && !a.pdf) {
            a.svg = args[++i];
        } else if (exporting && args[i] == "--pdf" && value && !a.svg && !a.pdf) {
            a.pdf = args[++i];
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
    if (exporting && ((!a.svg && !a.pdf) || (a.svg && a.svg->empty()) || (a.pdf && a.pdf->empty())))
        return std::nullopt;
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

// The fields of a parameter set: those a parameter file gives, over the design defaults.
struct Fields {
    std::map<std::string, std::string, std::less<>> given;
    std::string operator()(std::string_view name) const {
        const auto found = given.find(name);
        return found != given.end() ? found->second : config::default_field_text(name);
    }
};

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

// The listing written straight to standard output as the reader makes it.
int print_listing(const Arguments& a) {
    const score::ReadStatus read = score::lecture_midi_into(a.midi, std::cout);
    if (read.code_lecture == score::ReadCode::CannotWriteListing)
        return fail("impossible d'écrire sur la sortie standard", kOutputFailed);
    if (!read.ok()) return fail(read.message_lecture, kReaderFailed);
    return 0;
}

// The plan of the MIDI file with the settings of the command line; nullopt with the exit
// status when there is none.
struct Plan {
    Fields fields;
    score::ReadStatus read;
    score::ConversionResult result;
};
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

int print_plan(const Arguments& a) {
    int status = 0;
    const std::optional<Plan> plan = make_plan(a, status);
    if (!plan) return status;
    const score::ConversionResult& r = plan->result;
    const score::ReadStatus& read = plan->read;
    for (const auto& e : r.punch_list.entries())
        std::cout << e << "\n";
    std::cout << r.service_message << "\n" << r.texte_duree << "\n" << r.texte_longueur << "\n";
    // The plan of what was read is printed; the failure is still the command's outcome.
    if (!read.ok()) return fail(read.message_lecture, kReaderFailed);
    return 0;
}

// The drawing of the book at 1:1, as the book view exports it.
int export_book(const Arguments& a) {
    int status = 0;
    const std::optional<Plan> plan = make_plan(a, status);
    if (!plan) return status;
    // Nothing read, nothing drawn; a file read in part gives the book of what was read.
    if (!plan->read.ok() && plan->result.plan_empty())
        return fail(plan->read.message_lecture, kReaderFailed);
    const score::BookGeometry g =
        score::book_geometry(plan->result.punch_list,
                             score::book_settings_from(plan->fields, plan->result.duree_pas_ms));
    if (!g.ok()) return fail(g.refus, kUsageOrRefused);
    config::NoteNames nom_note{};
    config::build_note_names(nom_note, plan->fields("Check3") == "1");

    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "grivo-cli";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ExportRequest request;
    const std::string& out = a.svg ? *a.svg : *a.pdf;
    request.path = QFile::decodeName(QByteArray(out.data(), static_cast<qsizetype>(out.size())));
    request.kind = a.svg ? ExportKind::Svg : ExportKind::Pdf;
    request.format = a.page.value_or(a.svg ? score::PageFormat::Long : score::PageFormat::A4);
    if (const auto n = score::nom_midi_de(a.midi)) request.title = QString::fromStdString(*n);
    const ExportResult r = exporter_carton(g, request, nom_note);
    if (!r.ok) return fail(r.message.toStdString(), kOutputFailed);
    for (const QString& f : r.files)
        std::cout << QFile::encodeName(f).toStdString() << "\n";
    if (!plan->read.ok()) return fail(plan->read.message_lecture, kReaderFailed);
    return 0;
}

int run(const Arguments& a) {
    const int status = a.command == "listing" ? print_listing(a)
                       : a.command == "plan"  ? print_plan(a)
                                              : export_book(a);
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
