#pragma once
// Device paths of serial port numbers.
//
// A port number n names <ports folder>/COM<n> when a ports folder is given (the environment
// variable GRIVO_PORTS at start-up: how the simulator and the tests offer ports), else
// /dev/ttyACM<n> if it exists, else /dev/ttyUSB<n> (Arduino boards appear as one or the other).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace grivo::link {

// The path of port n. `portsFolder` is the ports folder (empty: none); `exists` tells whether a
// device path exists.
std::string port_path(int n, std::string_view portsFolder,
                      const std::function<bool(const std::string&)>& exists);

// The path of port n in the ports folder `portsFolder` (empty: none), from the file system.
std::string port_path(int n, std::string_view portsFolder);

// The ports folder named by the environment (GRIVO_PORTS; empty when not set), made absolute
// from the current folder when it is relative. Read it once at start-up and pass it on.
std::string ports_folder_from_environment();

// The port number of a device name: "ttyACM3", "ttyUSB3" and "COM3" give 3; any other name
// (a disk, "ttyS0", "COM", "COMx") gives nothing.
std::optional<int> port_number_of_device(std::string_view name);

} // namespace grivo::link
