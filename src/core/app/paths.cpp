#include "app/paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace grivo {

std::string choose_program_folder(std::vector<std::string>& args, const std::string& exe_dir) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--dossier") {
            std::string dir = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            return dir;
        }
    }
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
