/*
 * Checks the mapping from a port number to a device path and from a device name back to its
 * number, and the folder read from the environment. Path lookups ask a predicate over a made-up
 * set of files, so no real device is needed.
 */
#include "link/port_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

using grivo::link::port_number_of_device;
using grivo::link::port_path;

namespace {

// The lambda holds its own copy of the set, so it stays valid after this function returns.
auto existing(std::set<std::string> paths) {
    return [paths](const std::string& p) { return paths.count(p) > 0; };
}

TEST(PortPath, PortsFolderWinsOverDevices) {
    EXPECT_EQ(port_path(3, "/srv/ports", existing({"/dev/ttyACM3"})), "/srv/ports/COM3");
    EXPECT_EQ(port_path(12, "/srv/ports/", existing({})), "/srv/ports/COM12");
}

// Port 1 ignores ttyACM0, which has another number. With neither file present the USB name still
// comes back.
TEST(PortPath, AcmWhenItExistsElseUsb) {
    EXPECT_EQ(port_path(0, "", existing({"/dev/ttyACM0", "/dev/ttyUSB0"})), "/dev/ttyACM0");
    EXPECT_EQ(port_path(1, "", existing({"/dev/ttyACM0", "/dev/ttyUSB1"})), "/dev/ttyUSB1");
    EXPECT_EQ(port_path(2, "", existing({})), "/dev/ttyUSB2");
}

// The environment belongs to the whole process, so the variable is removed before the last check
// and does not reach later tests.
TEST(PortsFolder, ARelativeFolderIsTakenFromTheCurrentFolder) {
    const std::string here = std::filesystem::current_path().string();
    setenv("GRIVO_PORTS", "ports/./essai", 1);
    EXPECT_EQ(grivo::link::ports_folder_from_environment(), here + "/ports/essai");
    setenv("GRIVO_PORTS", "/srv/ports", 1);
    EXPECT_EQ(grivo::link::ports_folder_from_environment(), "/srv/ports");
    unsetenv("GRIVO_PORTS");
    EXPECT_EQ(grivo::link::ports_folder_from_environment(), "");
}

TEST(PortNumberOfDevice, SerialNamesOnly) {
    EXPECT_EQ(port_number_of_device("ttyACM0"), 0);
    EXPECT_EQ(port_number_of_device("ttyUSB17"), 17);
    EXPECT_EQ(port_number_of_device("COM7"), 7);
    EXPECT_EQ(port_number_of_device("COM"), std::nullopt);
    EXPECT_EQ(port_number_of_device("COM7a"), std::nullopt);
    EXPECT_EQ(port_number_of_device("ttyS0"), std::nullopt);
    EXPECT_EQ(port_number_of_device("sda1"), std::nullopt);
}

} // namespace
