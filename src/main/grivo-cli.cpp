// grivo-cli: the event listing, the punch plan and the drawing of the book of a MIDI file, from
// the command line, through the same reader, conversion and drawing as the window.
//
//   grivo-cli listing FICHIER.mid
//   grivo-cli plan FICHIER.mid [--parametres FICHIER.set] [CHOIX]
//   grivo-cli export FICHIER.mid [--parametres FICHIER.set] [CHOIX] --svg|--pdf|--dxf SORTIE
//             [--page A4|A3|long] [--saignee MM] [--gabarit] [--longueur-max MM]
//   grivo-cli pistes FICHIER.mid
//   grivo-cli gamme FICHIER.mid [--parametres FICHIER.set] [CHOIX without --transposition]
//   grivo-cli audio FICHIER.mid [--parametres FICHIER.set] [CHOIX] --wav|--midi SORTIE ...
//   grivo-cli livre FICHIER.mid [--parametres FICHIER.set] [CHOIX] --midi SORTIE.mid
//   grivo-cli lire IMAGE... [--parametres FICHIER.set] [--sens SENS] --midi LIVRE.mid
//   grivo-cli --help, grivo-cli COMMANDE --help (the options of each: cli_help.cpp)
//   CHOIX: [--pistes L] [--sans-pistes L] [--transposition N] [--sans-percussion]
//          [--transposition-partie PISTE[:CANAL]=N]... [--replier] [--unissons] [--separer]
//          [--elargir-ponts] [--auto]
//
// This program loads no Qt library: loading Qt costs more than a whole plan of the largest
// book. The export, which draws with Qt, is the program grivo-cli-export, run in its place; the
// reading of images, which loads OpenCV and its codecs, is grivo-cli-lire.
// FluidSynth is loaded only when a WAV file is made.

#include "app/files.h"
#include "app/text_bytes.h"
#include "cli_help.h"
#include "cli_plan.h"
#include "score/arrangement.h"
#include "score/book_file.h"
#include "score/book_geometry.h"
#include "score/book_notes.h"
#include "score/book_sound.h"
#include "score/sound_files.h"
#include "score/tracks_and_channels.h"
#include "score/transposition.h"
#include "synthesizer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace grivo;
using namespace grivo::cli;

namespace {

// The listing written straight to standard output as the reader makes it.
int print_listing(const Arguments& a) {
    const score::ReadStatus read = score::lecture_midi_into(a.midi, std::cout);
    if (read.code_lecture == score::ReadCode::CannotWriteListing)
        return fail("impossible d'écrire sur la sortie standard", kOutputFailed);
    if (!read.ok()) return fail_reading(read, a.midi);
    return 0;
}

// The punch list, then the three texts; the checks of the book on standard error.
int print_plan(const Arguments& a) {
    int status = 0;
    const std::optional<Plan> plan = make_plan(a, status);
    if (!plan) return status;
    const score::ConversionResult& r = plan->result;
    for (const auto& e : r.punch_list.entries())
        std::cout << e << "\n";
    std::cout << r.service_message << "\n" << r.texte_duree << "\n" << r.texte_longueur << "\n";
    if (plan->read.ok()) {
        std::cerr << checks_text(*plan);
        return 0;
    }
    // The plan of what was read is printed; the failure is still the command's outcome, told
    // first, and the checks of what was read never say "nothing to report".
    status = fail_reading(plan->read, a.midi);
    std::cerr << checks_text(*plan, false);
    return status;
}

// A program number as the General MIDI lists write it (1 to 128); "-" for none.
std::string program_text(int program) {
    return program < 0 ? std::string("-") : std::to_string(program + 1);
}

// A text of the file on one line of a table, as UTF-8: its tabs and line ends as blanks.
std::string cell(const std::string& bytes) {
    std::string text = texte_affichable(bytes);
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

// The tracks and channels of the file, one a line, tab-separated under a heading.
int print_tracks(const Arguments& a) {
    int status = 0;
    const std::optional<Plan> plan = make_plan(a, status, false);
    if (!plan) return status;
    std::cout << "piste\tcanal\tnotes\tgrave\taigu\tprogramme\tpercussion\tnom\tinstrument\n";
    for (const score::PartSummary& p : plan->contents.parts)
        std::cout << p.part.track << "\t" << p.part.channel << "\t" << p.notes << "\t" << p.lowest
                  << "\t" << p.highest << "\t" << program_text(p.program) << "\t"
                  << (p.percussion ? "oui" : "non") << "\t" << cell(p.name) << "\t"
                  << cell(p.instrument) << "\n";
    if (!plan->read.ok()) return fail_reading(plan->read, a.midi);
    return 0;
}

// For each transposition from -24 to +24, the notes outside the scale and the notes merged,
// best first.
int print_fits(const Arguments& a) {
    int status = 0;
    const std::optional<Plan> plan = make_plan(a, status, false);
    if (!plan) return status;
    std::string refus;
    const std::vector<score::TranspositionFit> table = score::table_des_transpositions(
        plan->contents.notes, plan->choix, score::conversion_settings_from(plan->fields),
        operator_separator(), refus);
    if (!refus.empty()) {
        if (!plan->read.ok()) fail_reading(plan->read, a.midi);
        return fail(refus, kUsageOrRefused);
    }
    std::cout << "transposition\thors gamme\tfusionnées\n";
    for (const score::TranspositionFit& f : table)
        std::cout << (f.transposition > 0 ? "+" : "") << f.transposition << "\t" << f.hors_gamme
                  << "\t" << f.fusionnees << "\n";
    if (!plan->read.ok()) return fail_reading(plan->read, a.midi);
    return 0;
}

// The book's sound (or the file's notes as written) as a WAV file and/or a MIDI file.
int write_sound(const Arguments& a) {
    int status = 0;
    const std::optional<Plan> plan = make_plan(a, status, !a.from_file);
    if (!plan) return status;
    std::vector<score::SoundNote> notes;
    if (a.from_file) {
        notes = score::notes_du_fichier(
            plan->contents.notes, plan->choix,
            score::contexte_arrangement(score::conversion_settings_from(plan->fields)));
    } else {
        const score::BookGeometry g = score::book_geometry(
            plan->result.punch_list,
            score::book_settings_from(plan->fields, plan->result.duree_pas_ms));
        if (!g.ok()) return fail(g.refus, kUsageOrRefused);
        notes = score::notes_du_carton(g, {key_width(a, plan->annexe)});
    }
    // Nothing read, nothing written; a file read in part gives the sound of what was read.
    if (!plan->read.ok() && notes.empty()) return fail_reading(plan->read, a.midi);
    if (a.midi_out) {
        if (!write_file_atomically(*a.midi_out, score::fichier_midi_des_notes(notes, a.programme)))
            return fail("impossible d'écrire le fichier " + *a.midi_out, kOutputFailed);
        std::cout << *a.midi_out << "\n";
    }
    if (a.wav) {
        sound::SynthSettings synth;
        synth.soundfont = a.soundfont.value_or(sound::kSoundFontDebian);
        synth.programme = a.programme;
        const sound::FichierWav w = sound::ecrire_wav(notes, synth, *a.wav);
        if (!w.ok) return fail(w.message, w.unavailable ? kNoSound : kOutputFailed);
        std::cout << *a.wav << "\n";
    }
    if (!plan->read.ok()) return fail_reading(plan->read, a.midi);
    return 0;
}

// The book as a MIDI file that re-plans to it with no choice: the notes of its plan, with the
// settings and the choices of the command line, as the book view's "Enregistrer le carton sous..."
// writes them.
int write_book(const Arguments& a) {
    int status = 0;
    const std::optional<Plan> plan = make_plan(a, status);
    if (!plan) return status;
    // A file read in part would give the book of what was read: nothing is written.
    if (!plan->read.ok()) return fail_reading(plan->read, a.midi);
    score::ConversionInput in;
    in.settings = score::conversion_settings_from(plan->fields);
    in.decimal_separator = operator_separator();
    in.choix = plan->choix;
    const std::string instrument =
        a.parametres ? fs::path(*a.parametres).filename().string() : std::string();
    const score::LivreMidi livre = score::fichier_midi_du_livre(
        score::notes_du_plan(in, plan->contents), in.settings, in.decimal_separator,
        note_names(plan->fields), score::description_du_livre(instrument, in.settings, in.choix));
    if (!livre.ok()) return fail(livre.refus, kUsageOrRefused);
    if (!write_file_atomically(*a.midi_out, livre.octets))
        return fail("impossible d'écrire le fichier " + *a.midi_out, kOutputFailed);
    std::cout << *a.midi_out << "\n";
    return 0;
}

// A program of this command's own (the export's, the reading's): beside this one (a build
// tree), else in libexec/grivo beside bin/.
std::string helper_program(const char* name) {
    std::error_code e;
    const fs::path self = fs::read_symlink("/proc/self/exe", e);
    if (e) return name;
    const fs::path dir = self.parent_path();
    for (const fs::path& p : {dir / name, dir / "../libexec/grivo" / name})
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    return (dir / "../libexec/grivo" / name).lexically_normal().string();
}

// The same arguments, given to the program that does the command.
int run_helper(const char* name, char** argv) {
    const std::string program = helper_program(name);
    argv[0] = const_cast<char*>(program.c_str());
    ::execv(program.c_str(), argv);
    return fail("impossible de lancer " + program + " : " + std::strerror(errno), kOutputFailed);
}

struct Command {
    const char* name;
    int (*run)(const Arguments&);
};
// The commands run here; "export" runs grivo-cli-export, "lire" grivo-cli-lire.
const Command kCommands[] = {
    {"listing", print_listing}, {"plan", print_plan},   {"pistes", print_tracks},
    {"gamme", print_fits},      {"audio", write_sound}, {"livre", write_book},
};

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const Parsed parsed = parse_arguments(args);
    if (parsed.help) {
        const CommandHelp* c = command_named(parsed.command);
        std::cout << (c ? command_help(*c) : summary());
        std::cout.flush();
        return std::cout ? 0 : kOutputFailed;
    }
    const std::optional<Arguments>& a = parsed.args;
    if (!a) return refuse_arguments(parsed);
    if (a->command == "export") return run_helper("grivo-cli-export", argv);
    if (a->command == "lire") return run_helper("grivo-cli-lire", argv);
    try {
        for (const Command& c : kCommands) {
            if (a->command != c.name) continue;
            const int status = c.run(*a);
            std::cout.flush();
            if (!std::cout)
                return fail("impossible d'écrire sur la sortie standard", kOutputFailed);
            return status;
        }
    } catch (const std::exception& e) {
        return fail(std::string("erreur inattendue : ") + e.what(), kReaderFailed);
    }
    return refuse_arguments(parsed);
}
