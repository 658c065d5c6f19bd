#pragma once
// The simulator's loop: one poll over the line and the stop signals, with the end of the
// running command as the time limit. Frames are logged, handed to the machine, and its replies,
// holes and EEPROM writes are sent to the host and to the files.

#include "options.h"

namespace grivo::sim {

// Serves the line until SIGTERM, SIGINT or the scripted line drop; the exit status.
// SIGTERM and SIGINT must already be blocked in the calling thread.
int run_server(const SimOptions& options, int stop_signal_fd);

} // namespace grivo::sim
