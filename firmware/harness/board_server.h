#pragma once
// The harness's loop: the chip run in slices and paced to the wall clock, the machine model
// on its pins, the pseudo-terminal bridge to its UART, the files.

#include "board_options.h"

namespace grivo::avr {

// Runs until SIGTERM/SIGINT arrives on `stop_signal_fd`; the exit status.
int run_board(const BoardOptions& options, int stop_signal_fd);

} // namespace grivo::avr
