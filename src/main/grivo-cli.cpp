// grivo-cli: the event listing, the punch plan, the drawing and the sound of the book of a MIDI
// file, its tracks and how well it fits the scale, from the command line, through the same
// reader, conversion, drawing and sound as the window.
//
//   grivo-cli listing FICHIER.mid
//   grivo-cli plan FICHIER.mid [--parametres FICHIER.set] [CHOIX]
//   grivo-cli export FICHIER.mid [--parametres FICHIER.set] [CHOIX] --svg|--pdf SORTIE
//             [--page A4|A3|long]
//   grivo-cli pistes FICHIER.mid
//   grivo-cli gamme FICHIER.mid [--parametres FICHIER.set] [--pistes L] [--sans-pistes L]
//   grivo-cli audio FICHIER.mid [--parametres FICHIER.set] [CHOIX] --wav|--midi SORTIE ...
//   CHOIX: [--pistes L] [--sans-pistes L] [--transposition N]
//
// Only the export starts Qt (a QGuiApplication on the offscreen platform, for the fonts).

#include "app/files.h"
#include "app/numbers.h"
#include "book/book_export.h"
#include "config/note_names.h"
#include "config/parameter_fields.h"
#include "config/set_file.h"
#include "score/book_geometry.h"
#include "score/book_pages.h"
#include "score/book_sound.h"
#include "score/conversion.h"
#include "score/midi_reader.h"
#include "score/sound_files.h"
#include "score/tracks_and_channels.h"
#include "score/transposition.h"
#include "synthesizer.h"

#include <QFile>
#include <QGuiApplication>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace grivo;

namespace {

constexpr int kReaderFailed = 1;
constexpr int kUsageOrRefused = 2;
constexpr int kOutputFailed = 3;
constexpr int kNoSound = 4;

const char* const kUsage =
    "Utilisation :\n"
    "  grivo-cli listing FICHIER.mid\n"
    "  grivo-cli plan FICHIER.mid [--parametres FICHIER.set] [CHOIX]\n"
    "  grivo-cli export FICHIER.mid [--parametres FICHIER.set] [CHOIX] --svg|--pdf SORTIE "
    "[--page A4|A3|long]\n"
    "  grivo-cli pistes FICHIER.mid\n"
    "  grivo-cli gamme FICHIER.mid [--parametres FICHIER.set] [--pistes LISTE] "
    "[--sans-pistes LISTE]\n"
    "  grivo-cli audio FICHIER.mid [--parametres FICHIER.set] [CHOIX] [--wav SORTIE.wav] "
    "[--midi SORTIE.mid] [--source carton|fichier] [--programme 1-128] [--touche MM] "
    "[--soundfont FICHIER.sf2]\n"
    "CHOIX : [--pistes LISTE] [--sans-pistes LISTE] [--transposition DEMI-TONS]\n"
    "LISTE : PISTE, PISTE:CANAL ou :CANAL, séparés par des virgules\n";

struct Arguments {
    std::string command;
    std::string midi;
    std::optional<std::string> parametres;
    std::optional<std::string> svg, pdf;
    std::optional<score::PageFormat> page;
    // The conversion's choices, and the sound.
    std::optional<std::string> pistes = {}, sans_pistes = {};
    int transposition = 0;
    std::optional<std::string> wav = {}, midi_out = {};
    bool from_file = false; // --source fichier
    int programme = score::kProgrammeParDefaut;
    double touche_mm = score::kLargeurToucheParDefaut;
    std::string soundfont = sound::kSoundFontDebian;
};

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

// The options of the tracks and channels, the transposition and the sound; false when `args[i]`
// is none of them or its value is wrong.
bool choice_option(const std::vector<std::string>& args, std::size_t& i, Arguments& a) {
    const bool value = i + 1 < args.size();
    const std::string& o = args[i];
    const bool choosing = a.command == "plan" || a.command == "export" || a.command == "gamme" ||
                          a.command == "audio";
    const bool transposing = choosing && a.command != "gamme";
    const bool sounding = a.command == "audio";
    if (!value) return false;
    const std::string& v = args[i + 1];
    if (choosing && o == "--pistes" && !a.pistes) {
        a.pistes = v;
    } else if (choosing && o == "--sans-pistes" && !a.sans_pistes) {
        a.sans_pistes = v;
    } else if (transposing && o == "--transposition") {
        if (!whole_in(v, -127, 127, a.transposition)) return false;
    } else if (sounding && o == "--wav" && !a.wav && !v.empty()) {
        a.wav = v;
    } else if (sounding && o == "--midi" && !a.midi_out && !v.empty()) {
        a.midi_out = v;
    } else if (sounding && o == "--source" && (v == "carton" || v == "fichier")) {
        a.from_file = v == "fichier";
    } else if (sounding && o == "--programme") {
        if (!whole_in(v, 1, 128, a.programme)) return false;
        a.programme -= 1;
    } else if (sounding && o == "--touche") {
        const ScannedNumber n = scan_number(v, {false, '.', false});
        if (!n.found() || n.length != v.size() || !(n.value >= 0)) return false;
        a.touche_mm = n.value;
    } else if (sounding && o == "--soundfont" && !v.empty()) {
        a.soundfont = v;
    } else {
        return false;
    }
    ++i;
    return true;
}

std::optional<Arguments> parse(const std::vector<std::string>& args) {
    if (args.size() < 2) return std::nullopt;
    Arguments a{args[0], {}, {}, {}, {}, {}};
    static const std::set<std::string> kCommands = {"listing", "plan",  "export",
                                                    "pistes",  "gamme", "audio"};
    if (!kCommands.count(a.command)) return std::nullopt;
    const bool plan = a.command != "listing" && a.command != "pistes";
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
        } else if (!choice_option(args, i, a)) {
            return std::nullopt;
        }
    }
    if (a.midi.empty()) return std::nullopt;
    if (a.command == "audio" && !a.wav && !a.midi_out) return std::nullopt;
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

// The MIDI file read with the settings and the choices of the command line, and its plan when
// asked for; nullopt with the exit status when there is none.
struct Plan {
    Fields fields;
    score::ReadStatus read;
    score::ConversionResult result;
    score::ListingContents contents; // when asked for
    score::ConversionChoices choix;
};
std::optional<Plan> make_plan(const Arguments& a, int& status, bool contents = false,
                              bool convert = true) {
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
    in.pistes = plan.read.pistes;
    if (contents || a.pistes || a.sans_pistes) {
        std::ifstream text(listing, std::ios::binary);
        plan.contents = score::contenu_du_listing(text, plan.read.pistes);
    }
    std::string why;
    if (!chosen_parts(a, plan.contents.parts, plan.choix.chosen, why)) {
        if (!plan.read.ok()) fail(plan.read.message_lecture, kReaderFailed);
        status = fail(why, kUsageOrRefused);
        return std::nullopt;
    }
    plan.choix.transposition = a.transposition;
    in.choix = plan.choix;
    if (!convert) return plan;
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

// A program number as the General MIDI lists write it (1 to 128); "-" for none.
std::string program_text(int program) {
    return program < 0 ? std::string("-") : std::to_string(program + 1);
}

// A text of the file on one line of a table: its tabs and line ends as blanks.
std::string cell(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

// The tracks and channels of the file, one a line, tab-separated under a heading.
int print_tracks(const Arguments& a) {
    int status = 0;
    const std::optional<Plan> plan = make_plan(a, status, true, false);
    if (!plan) return status;
    std::cout << "piste\tcanal\tnotes\tgrave\taigu\tprogramme\tpercussion\tnom\tinstrument\n";
    for (const score::PartSummary& p : plan->contents.parts)
        std::cout << p.part.track << "\t" << p.part.channel << "\t" << p.notes << "\t" << p.lowest
                  << "\t" << p.highest << "\t" << program_text(p.program) << "\t"
                  << (p.percussion ? "oui" : "non") << "\t" << cell(p.name) << "\t"
                  << cell(p.instrument) << "\n";
    if (!plan->read.ok()) return fail(plan->read.message_lecture, kReaderFailed);
    return 0;
}

// For each transposition from -24 to +24, the notes outside the scale and the notes merged,
// best first.
int print_fits(const Arguments& a) {
    int status = 0;
    const std::optional<Plan> plan = make_plan(a, status, true, false);
    if (!plan) return status;
    const score::TranspositionBasis basis = score::base_des_transpositions(
        score::notes_choisies(plan->contents.notes, plan->choix.chosen),
        score::conversion_settings_from(plan->fields), operator_separator());
    if (!basis.refus.empty()) {
        if (!plan->read.ok()) fail(plan->read.message_lecture, kReaderFailed);
        return fail(basis.refus, kUsageOrRefused);
    }
    std::cout << "transposition\thors gamme\tfusionnées\n";
    for (const score::TranspositionFit& f : score::table_des_transpositions(basis))
        std::cout << (f.transposition > 0 ? "+" : "") << f.transposition << "\t" << f.hors_gamme
                  << "\t" << f.fusionnees << "\n";
    if (!plan->read.ok()) return fail(plan->read.message_lecture, kReaderFailed);
    return 0;
}

// The book's sound (or the file's notes as written) as a WAV file and/or a MIDI file.
int write_sound(const Arguments& a) {
    int status = 0;
    const std::optional<Plan> plan = make_plan(a, status, a.from_file, !a.from_file);
    if (!plan) return status;
    std::vector<score::SoundNote> notes;
    if (a.from_file) {
        notes = score::notes_du_fichier(plan->contents.notes, plan->choix);
    } else {
        const score::BookGeometry g = score::book_geometry(
            plan->result.punch_list,
            score::book_settings_from(plan->fields, plan->result.duree_pas_ms));
        if (!g.ok()) return fail(g.refus, kUsageOrRefused);
        notes = score::notes_du_carton(g, {a.touche_mm});
    }
    // Nothing read, nothing written; a file read in part gives the sound of what was read.
    if (!plan->read.ok() && notes.empty()) return fail(plan->read.message_lecture, kReaderFailed);
    if (a.midi_out) {
        if (!write_file_atomically(*a.midi_out, score::fichier_midi_des_notes(notes, a.programme)))
            return fail("impossible d'écrire le fichier " + *a.midi_out, kOutputFailed);
        std::cout << *a.midi_out << "\n";
    }
    if (a.wav) {
        sound::SynthSettings synth;
        synth.soundfont = a.soundfont;
        synth.programme = a.programme;
        const sound::FichierWav w = sound::ecrire_wav(notes, synth, *a.wav);
        if (!w.ok) return fail(w.message, w.unavailable ? kNoSound : kOutputFailed);
        std::cout << *a.wav << "\n";
    }
    if (!plan->read.ok()) return fail(plan->read.message_lecture, kReaderFailed);
    return 0;
}

int run(const Arguments& a) {
    const int status = a.command == "listing"  ? print_listing(a)
                       : a.command == "plan"   ? print_plan(a)
                       : a.command == "pistes" ? print_tracks(a)
                       : a.command == "gamme"  ? print_fits(a)
                       : a.command == "audio"  ? write_sound(a)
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
