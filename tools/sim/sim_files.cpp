/*
 * Formats and writes the simulator's text lines, and loads and saves the EEPROM image as raw
 * bytes. LineFile appends the newline itself, so journal_line and book_line return text without
 * one.
 */
#include "sim_files.h"

#include "app/files.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace grivo::sim {

LineFile::~LineFile() {
    if (file_) std::fclose(file_);
}

bool LineFile::open(const std::string& path, Mode mode) {
    // An empty path succeeds with file_ still null, which turns each write_line into a no-op.
    if (path.empty()) return true;
    file_ = std::fopen(path.c_str(), mode == Mode::Append ? "ab" : "wb");
    return file_ != nullptr;
}

void LineFile::write_line(std::string_view line) {
    if (!file_) return;
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

// The result may point into the caller's bytes, so it must not outlive `frame`.
std::string_view journal_frame_text(std::string_view frame) {
    return frame.empty() ? std::string_view("LF") : frame;
}

// A frame "MX00010" at 12.3456 ms gives "12.346 MX00010".
std::string journal_line(double ms, std::string_view frame) {
    char time[32];
    std::snprintf(time, sizeof time, "%.3f ", ms);
    return std::string(time) + std::string(journal_frame_text(frame));
}

std::string book_line(const Hole& hole) {
    return std::to_string(hole.x) + " " + std::to_string(hole.y);
}

bool load_eeprom(const std::string& path, EepromImage& image) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A missing file counts as success and leaves `image` untouched.
    if (!f) return errno == ENOENT;
    std::fread(image.data(), 1, image.size(), f);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool save_eeprom(const std::string& path, const EepromImage& image) {
    return write_file_atomically(path, image.data(), image.size());
}

bool write_file_atomically(const std::string& path, const void* data, std::size_t size) {
    // The explicit size keeps zero bytes in the data from cutting the string short.
    return grivo::write_file_atomically(path, std::string(static_cast<const char*>(data), size));
}

} // namespace grivo::sim
