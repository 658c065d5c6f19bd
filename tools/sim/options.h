#pragma once
// The command line of grivo-sim.

#include "machine.h"

#include <string>

namespace grivo::sim {

struct SimOptions {
    std::string dossier;  // folder of the port link
    int port = -1;        // N of COM<N>
    std::string livre;    // virtual book file (empty: none)
    std::string journal;  // frame log file (empty: none)
    std::string reponses; // log of the bytes sent to the host (empty: none)
    std::string eeprom;   // EEPROM image file (empty: in memory only)
    MachineSettings machine;
};

struct ParsedOptions {
    enum class Status { Run, Help, Error };
    Status status = Status::Error;
    SimOptions options;
    std::string message; // the fault of a refused command line
};

ParsedOptions parse_options(int argc, const char* const* argv);

// The --help text: every option, the files and the protocol served.
std::string usage_text();

} // namespace grivo::sim
