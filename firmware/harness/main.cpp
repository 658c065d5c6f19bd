// grivo-avr: the compiled firmware on a simulated ATmega328P, its UART on a pseudo-terminal
// and the punching machine modelled on its pins.
#include "board_options.h"
#include "board_server.h"
#include "command_line.h"

#include <cstdio>

int main(int argc, char** argv) {
    using namespace grivo::avr;
    const ParsedBoardOptions parsed = parse_board_options(argc, argv);
    if (parsed.status == ParsedBoardOptions::Status::Help) {
        std::fputs(board_usage_text().c_str(), stdout);
        return 0;
    }
    if (parsed.status == ParsedBoardOptions::Status::Error) {
        std::fprintf(stderr, "grivo-avr: %s\n(grivo-avr --help pour l'aide)\n",
                     parsed.message.c_str());
        return 2;
    }
    // The stop signals are taken in the loop, as events like the others.
    const int stop_fd = grivo::sim::stop_signal_fd();
    if (stop_fd < 0) {
        std::perror("grivo-avr: signalfd");
        return 1;
    }
    return run_board(parsed.options, stop_fd);
}
