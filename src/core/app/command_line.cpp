/*
 * Edits an argument vector in place, so whatever reads it next sees only what was not taken.
 */
#include "app/command_line.h"

#include <algorithm>

namespace grivo {

std::string take_option(std::vector<std::string>& args, const std::string& name) {
    // A name in last place has no value after it: the bound leaves it in args.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != name) continue;
        std::string value = args[i + 1];
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        return value;
    }
    return {};
}

bool take_flag(std::vector<std::string>& args, const std::string& name) {
    const auto end = std::remove(args.begin(), args.end(), name);
    const bool found = end != args.end();
    args.erase(end, args.end());
    return found;
}

} // namespace grivo
