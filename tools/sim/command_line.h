#pragma once
// The command-line shape shared by the simulators: "--name value" or "--name=value", each
// option at most once, "--help" or "-h" alone. Messages are French, for the operator.

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace grivo::sim {

struct CommandLine {
    enum class Status { Run, Help, Error };
    Status status = Status::Error;
    std::string message; // the fault of a refused command line
};

// Applies one option; false, with an optional reason in `why`, when the value does not fit.
using OptionHandler =
    std::function<bool(std::string_view name, const std::string& value, std::string& why)>;

// Reads argv: every option must be one of `names` and takes a value.
CommandLine read_command_line(int argc, const char* const* argv,
                              const std::set<std::string_view>& names, const OptionHandler& apply);

// Blocks SIGTERM and SIGINT, to be taken from the returned descriptor as events, and ignores
// SIGPIPE. -1 on failure.
int stop_signal_fd();

} // namespace grivo::sim
