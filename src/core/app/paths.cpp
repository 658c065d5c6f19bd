/*
 * Decides which folder the program works in, fills a per-user folder with the shipped examples,
 * and rewrites bare file arguments as options. The choice itself is a function of gathered inputs;
 * the overload taking args reads the command line, the environment and the disk, then calls it.
 * Both that overload and shipped_data_folder work from the folder of the executable. File system
 * errors are collected in error codes instead of being thrown by the calls that take one.
 */
#include "app/paths.h"

#include "app/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

// Shipped files of an installed copy, relative to the folder of the executables (the build
// sets it from the install layout).
#ifndef GRIVO_DATA_FROM_BIN
#define GRIVO_DATA_FROM_BIN "../share/grivo"
#endif

namespace grivo {

namespace fs = std::filesystem;

namespace {
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one give the same result, which lets the callers test with
    // empty() alone.
    return value ? value : "";
}

bool absolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

std::string below(const std::string& base, const char* relative) {
    // The ".." is resolved on the text without reading the disk: "/opt/g/bin" with
    // "../share/grivo" gives "/opt/g/share/grivo".
    return (fs::path(base) / relative).lexically_normal().string();
}
} // namespace

// The first rule that applies wins, so the order of the tests is the priority. Only the two
// folders under the user's data location are marked per_user; a folder named explicitly is not,
// even if it is the same one.
ProgramFolder choose_program_folder(const ProgramFolderInputs& in) {
    if (!in.dossier_option.empty()) return {in.dossier_option, false};
    if (!in.dossier_env.empty()) return {in.dossier_env, false};
    if (in.exe_dir_writable && !in.installed) return {in.exe_dir, false};
    // A relative XDG_DATA_HOME is skipped, as the XDG base directory rules require, and the choice
    // goes on to the home folder.
    if (absolute(in.xdg_data_home)) return {below(in.xdg_data_home, "grivo"), true};
    if (absolute(in.home)) return {below(in.home, ".local/share/grivo"), true};
    return {in.exe_dir, false};
}

ProgramFolder choose_program_folder(std::vector<std::string>& args, const std::string& exe_dir) {
    ProgramFolderInputs in;
    // This removes the option and its value from the caller's args, so later parsing no longer
    // meets them.
    in.dossier_option = take_option(args, "--dossier");
    in.dossier_env = environment("GRIVO_DOSSIER");
    in.exe_dir = exe_dir;
    in.exe_dir_writable = access(exe_dir.c_str(), W_OK) == 0;
    // shipped_data_folder hands back exe_dir itself when the shared folder is absent, so a
    // different result means an installed copy.
    in.installed = shipped_data_folder(exe_dir) != exe_dir;
    in.xdg_data_home = environment("XDG_DATA_HOME");
    in.home = environment("HOME");
    // HOME can be missing from the environment; the account database then supplies the folder, and
    // getpwuid may return null for an unknown user.
    if (in.home.empty())
        if (const passwd* account = getpwuid(getuid()); account && account->pw_dir)
            in.home = account->pw_dir;
    return choose_program_folder(in);
}

std::string shipped_data_folder(const std::string& exe_dir) {
    const std::string data = below(exe_dir, GRIVO_DATA_FROM_BIN);
    std::error_code ec;
    return fs::is_directory(data, ec) ? data : exe_dir;
}

bool seed_program_folder(const std::string& folder, const std::string& data_dir,
                         std::string* error) {
    // `error` must not be null: it is written without a test, though only on failure.
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        *error = "Dossier " + folder + " impossible à créer : " + ec.message();
        return false;
    }
    for (const char* name : {"Demo.set", "Demo.mid", "Grivo.htm", "guide", "Grivo_uploader"}) {
        const fs::path from = fs::path(data_dir) / name;
        // A shipped item that is absent from data_dir is passed over and is not a failure.
        if (!fs::exists(from, ec)) continue;
        // Folders are merged: existing files stay and missing ones are added. A failure leaves the
        // items already copied in place, and a later call can add the rest.
        fs::copy(from, fs::path(folder) / name,
                 fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
        if (ec) {
            *error =
                "Copie de " + from.string() + " dans " + folder + " impossible : " + ec.message();
            return false;
        }
    }
    return true;
}

std::vector<std::string> expand_file_arguments(const std::vector<std::string>& args) {
    static const char* const kValueOptions[] = {"--dossier",   "--parametres", "--midi",
                                                "--restituer", "--ouvrir",     "--captures"};
    std::vector<std::string> out;
    bool value_next = false;
    for (const std::string& arg : args) {
        const bool is_value = value_next;
        // A value is never taken for an option itself, so in "--midi --midi x.mid" the second word
        // is the value and x.mid is still expanded.
        value_next = !is_value && std::any_of(std::begin(kValueOptions), std::end(kValueOptions),
                                              [&](const char* o) { return arg == o; });
        if (!is_value && !value_next && !arg.empty() && arg.front() != '-') {
            // A name such as ".set" has no extension for std::filesystem, so it passes through
            // unchanged.
            std::string ext = fs::path(arg).extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (ext == ".set") out.push_back("--parametres");
            if (ext == ".sav") out.push_back("--restituer");
            if (ext == ".mid" || ext == ".midi" || ext == ".kar") out.push_back("--ouvrir");
        }
        // The argument itself is kept in every case, after its option if one was added: "a.MID"
        // becomes "--ouvrir", "a.MID".
        out.push_back(arg);
    }
    return out;
}

WorkingPaths make_working_paths(const std::string& folder) {
    std::error_code ec;
    fs::path dir = fs::absolute(fs::path(folder), ec);
    if (ec) dir = fs::path(folder);
    std::string base = dir.lexically_normal().string();
    // Normalising keeps a trailing slash, and the root is already "/", so the separator is added
    // only when lacking.
    if (base.empty() || base.back() != '/') base += '/';
    fs::create_directories(fs::path(base) / "Temp", ec);
    return {base, base + "Temp/midid.dat"};
}

} // namespace grivo
