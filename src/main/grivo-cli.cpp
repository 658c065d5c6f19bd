// grivo-cli: the event listing, the punch plan and the drawing of the book of a MIDI file, from
// the command line, through the same reader, conversion and drawing as the window.
//
//   grivo-cli listing FICHIER.mid
//   grivo-cli plan FICHIER.mid [--parametres FICHIER.set]
//   grivo-cli export FICHIER.mid [--parametres FICHIER.set] --svg|--pdf|--dxf SORTIE
//             [--page A4|A3|long] [--saignee MM]
//   grivo-cli --help
//
// This program loads no Qt library: loading Qt costs more than a whole plan of the largest
// book. The export, which draws with Qt, is the program grivo-cli-export, run in its place.

#include "cli_plan.h"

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
    if (!read.ok()) return fail(read.message_lecture, kReaderFailed);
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
    std::cerr << checks_text(*plan);
    // The plan of what was read is printed; the failure is still the command's outcome.
    if (!plan->read.ok()) return fail(plan->read.message_lecture, kReaderFailed);
    return 0;
}

// The program that draws: beside this one (a build tree), else in libexec/grivo beside bin/.
std::string export_program() {
    std::error_code e;
    const fs::path self = fs::read_symlink("/proc/self/exe", e);
    if (e) return "grivo-cli-export";
    const fs::path dir = self.parent_path();
    for (const fs::path& p : {dir / "grivo-cli-export", dir / "../libexec/grivo/grivo-cli-export"})
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    return (dir / "../libexec/grivo/grivo-cli-export").lexically_normal().string();
}

// The export: the same arguments, given to the program that draws.
int run_export(char** argv) {
    const std::string program = export_program();
    argv[0] = const_cast<char*>(program.c_str());
    ::execv(program.c_str(), argv);
    return fail("impossible de lancer " + program + " : " + std::strerror(errno), kOutputFailed);
}

struct Command {
    const char* name;
    int (*run)(const Arguments&);
};
// The commands run here; "export" runs grivo-cli-export.
const Command kCommands[] = {
    {"listing", print_listing},
    {"plan", print_plan},
};

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        std::cout.flush();
        return std::cout ? 0 : kOutputFailed;
    }
    const std::optional<Arguments> a = parse(args);
    if (!a) {
        std::cerr << kUsage;
        return kUsageOrRefused;
    }
    if (a->command == "export") return run_export(argv);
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
    std::cerr << kUsage;
    return kUsageOrRefused;
}
