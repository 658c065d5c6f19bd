// grivo-sim: the simulated controller of the punching machine on a pseudo-terminal.
#include "command_line.h"
#include "options.h"
#include "server.h"
#include "sim_files.h"

#include <cstdio>

int main(int argc, char** argv) {
    using namespace grivo::sim;
    ParsedOptions parsed = parse_options(argc, argv);
    if (parsed.status == ParsedOptions::Status::Help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (parsed.status == ParsedOptions::Status::Error) {
        std::fprintf(stderr, "grivo-sim: %s\n(grivo-sim --help pour l'aide)\n",
                     parsed.message.c_str());
        return 2;
    }
    SimOptions& options = parsed.options;
    if (!options.eeprom.empty() && !load_eeprom(options.eeprom, options.machine.eeprom)) {
        std::perror(("grivo-sim: EEPROM " + options.eeprom).c_str());
        return 1;
    }

    // The stop signals are taken in the loop, as events like the others.
    const int stop_fd = stop_signal_fd();
    if (stop_fd < 0) {
        std::perror("grivo-sim: signalfd");
        return 1;
    }
    return run_server(options, stop_fd);
}
