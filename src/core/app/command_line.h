#pragma once
// Options taken out of a command line, as the file system's bytes (no recoding).

#include <string>
#include <vector>

namespace grivo {

// Removes "NAME VALUE" from args and returns VALUE; "" when the option is absent.
std::string take_option(std::vector<std::string>& args, const std::string& name);

// Removes every NAME from args; true when there was one.
bool take_flag(std::vector<std::string>& args, const std::string& name);

} // namespace grivo
