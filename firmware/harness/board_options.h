#pragma once
// The command line of grivo-avr.

#include "machine_model.h"

#include <string>

namespace grivo::avr {

struct BoardOptions {
    std::string dossier;       // folder of the port link
    int port = -1;             // N of COM<N>
    std::string journal;       // frame log (empty: none)
    std::string reponses;      // log of the bytes the chip sends (empty: none)
    std::string livre;         // virtual book (empty: none)
    std::string impulsions;    // pulse-train log (empty: none)
    std::string mouvements;    // the motions' times: trains and strokes (empty: none)
    std::string eeprom;        // EEPROM image (empty: in memory only)
    std::string firmware;      // program loaded at address 0 (.hex or .elf; empty: none)
    std::string amorce;        // bootloader .hex (empty: none); "optiboot" and "atmegaboot" name
                               // the Debian ones
    std::string flash;         // flash image kept across runs (empty: none)
    bool reset_on_open = true; // the chip resets when the host opens the port (DTR)
    int uart_buffer = 2;       // bytes the UART's receive buffer holds before the shift register
    int reinitialisation = 0;  // the chip restarts during the K-th X move it accepted (0: never)
    ModelOptions model;
    ModelFaults faults;
};

struct ParsedBoardOptions {
    enum class Status { Run, Help, Error };
    Status status = Status::Error;
    BoardOptions options;
    std::string message;
};

ParsedBoardOptions parse_board_options(int argc, const char* const* argv);

// The path of a bootloader named on the command line ("optiboot", "atmegaboot" or a file).
std::string bootloader_path(const std::string& name);

std::string board_usage_text();

} // namespace grivo::avr
