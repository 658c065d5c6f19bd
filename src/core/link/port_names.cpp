/*
 * Maps port numbers to device paths and device names back to numbers. A ports folder, when given,
 * takes precedence and its path is returned without testing that it exists.
 */
#include "link/port_names.h"

#include "app/numbers.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace grivo::link {

std::string port_path(int n, std::string_view portsFolder,
                      const std::function<bool(const std::string&)>& exists) {
    const std::string number = std::to_string(n);
    if (!portsFolder.empty()) {
        std::string folder(portsFolder);
        // "/tmp/p" and "/tmp/p/" both give "/tmp/p/COM3" for port 3.
        if (folder.back() != '/') folder += '/';
        return folder + "COM" + number;
    }
    const std::string acm = "/dev/ttyACM" + number;
    if (exists(acm)) return acm;
    // This path is returned untested, so opening it may still fail.
    return "/dev/ttyUSB" + number;
}

std::string port_path(int n, std::string_view portsFolder) {
    return port_path(n, portsFolder, [](const std::string& p) {
        std::error_code ec;
        // With the error code, a failed query throws nothing and counts as absent.
        return std::filesystem::exists(p, ec);
    });
}

std::string ports_folder_from_environment() {
    const char* folder = std::getenv("GRIVO_PORTS");
    // Unset and empty are treated alike; the empty result makes port_path look in /dev.
    if (!folder || !*folder) return "";
    // A relative folder is taken from the current folder at start-up, as --dossier is.
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(folder, ec);
    return ec ? std::string(folder) : p.lexically_normal().string();
}

std::optional<int> port_number_of_device(std::string_view name) {
    for (std::string_view prefix : {"ttyACM", "ttyUSB", "COM"}) {
        // substr clamps to the name's length, so a name shorter than the prefix is just unequal.
        if (name.substr(0, prefix.size()) != prefix) continue;
        long long n = 0;
        if (!digits_only(name.substr(prefix.size()), n, 9)) return std::nullopt;
        return static_cast<int>(n);
    }
    return std::nullopt;
}

} // namespace grivo::link
