#pragma once
// Device paths of serial port numbers.
//
// A port number n names $GRIVO_PORTS/COM<n> when the environment variable GRIVO_PORTS names a
// folder (how the simulator and the tests offer ports), else /dev/ttyACM<n> if it exists, else
// /dev/ttyUSB<n> (Arduino boards appear as one or the other).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace grivo::link {

// The path of port n. `portsFolder` is the value of GRIVO_PORTS (empty: not set); `exists`
// tells whether a device path exists.
std::string port_path(int n, std::string_view portsFolder,
                      const std::function<bool(const std::string&)>& exists);

// The path of port n, from the environment and the file system.
std::string port_path(int n);

// The port number of a device name: "ttyACM3", "ttyUSB3" and "COM3" give 3; any other name
// (a disk, "ttyS0", "COM", "COMx") gives nothing.
std::optional<int> port_number_of_device(std::string_view name);

} // namespace grivo::link
