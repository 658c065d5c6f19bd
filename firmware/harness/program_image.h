#pragma once
// Program memory images: a firmware or bootloader file read into a 32 KiB flash image, the
// boot section a bootloader needs, and the flash image file kept across runs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grivo::avr {

using FlashImage = std::vector<std::uint8_t>; // flash_size bytes, 0xFF where nothing is

FlashImage erased_flash();

// Reads Intel hex text into `image`: data records (00) at their address, with the extended
// segment (02) and linear (04) address records; start address records (03, 05) are skipped.
// `lowest` receives the lowest address written. Records that start beyond the flash (EEPROM
// and fuse sections, stray bytes) are skipped. False with `error` on a malformed line, a wrong
// checksum or a record that runs past the end of the flash.
bool read_intel_hex(std::string_view text, FlashImage& image, std::uint32_t& lowest,
                    std::string& error);

// Writes the program of `path` (Intel hex, or ELF when the name ends in ".elf") into `image`.
// `lowest` receives the lowest address written. False with `error` when it cannot be read, is
// empty or does not fit the flash.
bool load_program(const std::string& path, FlashImage& image, std::uint32_t& lowest,
                  std::string& error);

// The start of the smallest boot section (512, 1024, 2048 or 4096 bytes at the end of the
// flash) that holds a bootloader starting at `lowest`; 0 when none does.
std::uint32_t boot_start_for(std::uint32_t lowest);

// An image file of `size` bytes (flash or EEPROM), read when it exists (`found` false when it
// does not); a shorter file leaves the rest erased (0xFF), bytes beyond `size` are not read.
bool read_image_file(const std::string& path, std::size_t size, std::vector<std::uint8_t>& bytes,
                     bool& found, std::string& error);

} // namespace grivo::avr
