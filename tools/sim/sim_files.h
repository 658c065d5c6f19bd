#pragma once
// The files of the simulator: frame journal, virtual book and EEPROM image. Each line is
// flushed as soon as it is written, so that a reader sees it at once.

#include "machine.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace grivo::sim {

// A text file of lines; nothing is written when no path is given.
class LineFile {
public:
    LineFile() = default;
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    enum class Mode { Append, Truncate };
    // False when `path` is given and cannot be opened.
    bool open(const std::string& path, Mode mode);
    void write_line(std::string_view line);

private:
    std::FILE* file_ = nullptr;
};

// A frame as the journal shows it: its bytes, "LF" for a lone LF.
std::string_view journal_frame_text(std::string_view frame);

// The journal line of a frame received `ms` after the start: "12.345 MX00010", "12.345 LF".
std::string journal_line(double ms, std::string_view frame);

// The book line of a hole: "X Y".
std::string book_line(const Hole& hole);

// Reads the image at `path` into `image` when the file exists (a shorter file leaves the rest
// as it was). False only when it exists and cannot be read.
bool load_eeprom(const std::string& path, EepromImage& image);

// Writes the image through a temporary file renamed over `path`, so that a crash never leaves
// a half-written image. False on failure.
bool save_eeprom(const std::string& path, const EepromImage& image);

// Writes `size` bytes through a temporary file renamed over `path`. False on failure.
bool write_file_atomically(const std::string& path, const void* data, std::size_t size);

} // namespace grivo::sim
