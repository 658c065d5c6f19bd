#pragma once
// Process terminator: every process of the current user whose executable name is `name`.

#include <string>
#include <sys/types.h>
#include <vector>

namespace grivo {

// Processes of the current user whose executable name (the name in /proc/<pid>/comm, or the
// last element of /proc/<pid>/exe) equals `name`, the calling process last when it matches.
std::vector<pid_t> processes_named(const std::string& name);

// Terminates each of them in that order (SIGTERM); reports nothing.
void arret_processus(const std::string& name);

} // namespace grivo
