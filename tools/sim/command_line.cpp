/*
 * Parses a simulator's options from left to right, handing each to the caller's handler at once,
 * so those before a fault or a help request have already been applied, and turns stop signals into
 * a readable descriptor.
 */
#include "command_line.h"

#include <csignal>
#include <sys/signalfd.h>

namespace grivo::sim {

namespace {
CommandLine refused(std::string message) {
    return {CommandLine::Status::Error, std::move(message)};
}
} // namespace

CommandLine read_command_line(int argc, const char* const* argv,
                              const std::set<std::string_view>& names, const OptionHandler& apply) {
    std::set<std::string> seen;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return {CommandLine::Status::Help, {}};
        std::string value;
        const std::size_t equals = arg.find('=');
        // Only the first "=" splits, so "--name=a=b" gives the value "a=b".
        const bool inline_value = arg.rfind("--", 0) == 0 && equals != std::string::npos;
        if (inline_value) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
        }
        if (!names.count(arg)) return refused("option inconnue : " + arg);
        if (!seen.insert(arg).second) return refused("option donnée deux fois : " + arg);
        if (!inline_value) {
            if (i + 1 >= argc) return refused("valeur manquante après " + arg);
            // The next argument is taken as the value even when it begins with "--".
            value = argv[++i];
        }
        std::string why;
        if (!apply(arg, value, why))
            return refused("valeur invalide pour " + arg + " : \"" + value + "\"" +
                           (why.empty() ? "" : " (" + why + ")"));
    }
    return {CommandLine::Status::Run, {}};
}

int stop_signal_fd() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    // Signals must be blocked to be read from a signalfd. Threads started later inherit this mask,
    // so call this before creating them.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return signalfd(-1, &stop, SFD_CLOEXEC);
}

} // namespace grivo::sim
