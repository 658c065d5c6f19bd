#pragma once
// Process terminator: every process of the current user whose executable name is `name`.

#include <string>
#include <sys/types.h>
#include <vector>

namespace grivo {

// Processes of the current user whose executable name (the name in /proc/<pid>/comm, or the
// last element of /proc/<pid>/exe) equals `name`, the calling process last when it matches.
std::vector<pid_t> processes_named(const std::string& name);

// True when process `pid` holds a serial port open: a descriptor past the standard three on a
// serial or pseudo-terminal device (/dev/ttyACM*, /dev/ttyUSB*, /dev/ttyS*, /dev/ttyAMA*,
// /dev/pts/*), as a program driving a machine does; its standard input and outputs on a
// terminal do not count.
bool holds_serial_port(pid_t pid);

// Terminates each of them in that order (SIGTERM), except the other processes that hold a
// serial port open (a second machine's run in a workshop); reports nothing.
void arret_processus(const std::string& name);
// The same for every one of them but the calling process, which is left to end by itself (so
// that it leaves with its own exit status).
void arret_autres_processus(const std::string& name);

} // namespace grivo
