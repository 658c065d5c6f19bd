#include "app/paths.h"

#include "app/command_line.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace grivo {

std::string choose_program_folder(std::vector<std::string>& args, const std::string& exe_dir) {
    if (std::string dir = take_option(args, "--dossier"); !dir.empty()) return dir;
    if (const char* env = std::getenv("GRIVO_DOSSIER"); env && *env) return env;
    return exe_dir;
}

WorkingPaths make_working_paths(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = fs::absolute(fs::path(folder), ec);
    if (ec) dir = fs::path(folder);
    std::string base = dir.lexically_normal().string();
    if (base.empty() || base.back() != '/') base += '/';
    fs::create_directories(fs::path(base) / "Temp", ec);
    return {base, base + "Temp/midid.dat"};
}

} // namespace grivo
