/*
 * Fills a flash-sized byte buffer from a program file, picks a boot section from the lowest
 * address written, and reads raw memory images back from disk. Both program formats end in the
 * same bounds-checked copy, which also tracks that lowest address. The caller supplies the buffer,
 * normally from erased_flash(), and bytes no record covers keep their previous value. Failures
 * return false with a French message, and whatever was copied before the failure stays in the
 * buffer.
 */
#include "program_image.h"

#include "chip.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

extern "C" {
#include <sim_elf.h>
}

namespace grivo::avr {

namespace {

bool ends_with(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The bound is flash_size, not image.size(), so the caller must pass a buffer of at least
// flash_size bytes.
bool place(FlashImage& image, std::uint32_t address, const std::uint8_t* data, std::uint32_t size,
           std::uint32_t& lowest, std::string& error) {
    if (address + size > flash_size) {
        error = "le programme dépasse la mémoire flash";
        return false;
    }
    std::memcpy(image.data() + address, data, size);
    // An empty record writes nothing, so it must not lower the minimum.
    if (size > 0 && address < lowest) lowest = address;
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes of one record line after its ':', checksum verified.
bool record_bytes(std::string_view line, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    // The shortest record has five bytes, ten digits: count, two address bytes, type and checksum.
    if (line.size() < 10 || line.size() % 2 != 0) return false;
    unsigned sum = 0;
    for (std::size_t i = 0; i < line.size(); i += 2) {
        const int hi = hex_digit(line[i]), lo = hex_digit(line[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        sum += bytes.back();
    }
    // The checksum byte makes the whole sum a multiple of 256, and the count covers the data
    // alone, hence the 5 others. For 00000001FF the sum is 0x100 and the size is 0 + 5.
    return (sum & 0xFF) == 0 && bytes.size() == std::size_t(bytes[0]) + 5;
}

} // namespace

bool read_intel_hex(std::string_view text, FlashImage& image, std::uint32_t& lowest,
                    std::string& error) {
    // flash_size lies past every valid address, so it doubles as "nothing written", which
    // load_program tests for.
    lowest = flash_size;
    std::uint32_t base = 0;
    int line_number = 0;
    std::vector<std::uint8_t> r;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++line_number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        if (line.empty()) continue;
        if (line[0] != ':' || !record_bytes(line.substr(1), r)) {
            error = "ligne " + std::to_string(line_number) + " : enregistrement Intel hex invalide";
            return false;
        }
        // With a type 02 value of 0x0700 the base is 0x7000, and offset 0x0E00 lands at 0x7E00.
        // The base holds until the next 02 or 04 record replaces it.
        const std::uint32_t address = base + (std::uint32_t(r[1]) << 8 | r[2]);
        switch (r[3]) {
        case 0x00:
            // EEPROM, fuses and lock bits sit at 0x810000 and above; a few bootloader images
            // also carry a stray record just past the end of the flash, which a chip ignores.
            if (address >= flash_size) break;
            // The data starts after the four header bytes, and r[0] leaves the checksum out.
            if (!place(image, address, r.data() + 4, r[0], lowest, error)) return false;
            break;
        case 0x01:
            // Text after the end record is not read; text without one is accepted too.
            return true;
        case 0x02:
            base = (std::uint32_t(r[4]) << 8 | r[5]) << 4;
            break;
        case 0x04:
            base = (std::uint32_t(r[4]) << 8 | r[5]) << 16;
            break;
        default: // start addresses
            break;
        }
    }
    return true;
}

FlashImage erased_flash() {
    return FlashImage(flash_size, 0xFF);
}

bool load_program(const std::string& path, FlashImage& image, std::uint32_t& lowest,
                  std::string& error) {
    lowest = flash_size;
    if (access(path.c_str(), R_OK) != 0) {
        error = path + " : " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    if (ends_with(path, ".elf")) {
        elf_firmware_t fw{};
        if (elf_read_firmware(path.c_str(), &fw) != 0 || !fw.flash) {
            error = path + " : fichier ELF illisible";
            return false;
        }
        ok = place(image, fw.flashbase, fw.flash, fw.flashsize, lowest, error);
    } else {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in || !read_intel_hex(text.str(), image, lowest, error)) {
            error = path + " : " + (error.empty() ? "illisible" : error);
            return false;
        }
    }
    if (ok && lowest == flash_size) {
        error = path + " : aucun octet de programme";
        ok = false;
    }
    return ok;
}

std::uint32_t boot_start_for(std::uint32_t lowest) {
    // Sizes go up, so the first fit is the smallest: for 0x7800, starts 0x7E00 and 0x7C00 are too
    // high and 2048 bytes gives 0x7800.
    for (std::uint32_t size : {512u, 1024u, 2048u, 4096u})
        if (flash_size - size <= lowest) return flash_size - size;
    return 0;
}

bool read_image_file(const std::string& path, std::size_t size, std::vector<std::uint8_t>& bytes,
                     bool& found, std::string& error) {
    found = false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // A missing file counts as success, with `bytes` left untouched.
        if (errno == ENOENT) return true;
        error = path + " : " + std::strerror(errno);
        return false;
    }
    found = true;
    bytes.assign(size, 0xFF);
    std::fread(bytes.data(), 1, bytes.size(), f);
    // A short read is normal here, so only the stream's error flag decides, and it must be read
    // before the close.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) error = path + " : " + std::strerror(errno);
    return ok;
}

} // namespace grivo::avr
