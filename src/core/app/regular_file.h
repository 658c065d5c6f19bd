#pragma once
// Files read from outside (MIDI files, parameter files) are opened only when they are regular
// files: a folder, a FIFO, a device or a socket is refused at once. Opening never waits: a FIFO
// without a writer would block an ordinary open for ever, and a device such as /dev/zero never
// ends.

#include <cstddef>
#include <string>

namespace grivo {

class RegularFile {
public:
    enum class Refusal {
        None,
        Missing,    // no such file
        Folder,     // a folder
        NotRegular, // a FIFO, a device, a socket
        Unreadable, // exists but cannot be opened (rights)
    };

    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool is_open() const { return fd_ >= 0; }
    Refusal refusal() const { return refusal_; }
    // Why the file was refused, in French ("c'est un dossier"); empty when it is open.
    std::string refusal_text() const;
    long long size() const { return size_; } // at the time it was opened

    // Up to n bytes; 0 at the end of the file or after a read error (failed() then tells).
    std::size_t read(char* buf, std::size_t n);
    bool failed() const { return failed_; }

private:
    int fd_ = -1;
    Refusal refusal_ = Refusal::None;
    long long size_ = 0;
    bool failed_ = false;
};

// The bytes of a regular file, at most `most` of them (the rest is not read).
struct FileBytes {
    bool ok = false;
    std::string bytes;
    std::string why; // French reason when not ok
    RegularFile::Refusal refusal = RegularFile::Refusal::None;
};
FileBytes read_regular_file(const std::string& path, std::size_t most);

} // namespace grivo
