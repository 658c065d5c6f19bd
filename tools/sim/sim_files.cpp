#include "sim_files.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace grivo::sim {

LineFile::~LineFile() {
    if (file_) std::fclose(file_);
}

bool LineFile::open(const std::string& path, Mode mode) {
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

std::string journal_line(double ms, std::string_view frame) {
    char time[32];
    std::snprintf(time, sizeof time, "%.3f ", ms);
    return std::string(time) + std::string(frame.empty() ? std::string_view("LF") : frame);
}

std::string book_line(const Hole& hole) {
    return std::to_string(hole.x) + " " + std::to_string(hole.y);
}

bool load_eeprom(const std::string& path, EepromImage& image) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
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
    const std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}

} // namespace grivo::sim
