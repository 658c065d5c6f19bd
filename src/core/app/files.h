#pragma once
// Small files read whole, and folder listings, by the file system's own bytes (a name need not
// be valid UTF-8). Only regular files are read: a folder, a FIFO or a device is refused at once,
// so that nothing can block or run out of memory on a path that is not a file.

#include <cstddef>
#include <string>
#include <vector>

namespace grivo {

enum class FileReadStatus {
    Ok,
    Missing,    // no such file
    NotRegular, // a folder, a FIFO, a device, a socket
    Unreadable, // exists but cannot be opened or read
    TooLarge,   // longer than the most the caller can use
};

struct FileRead {
    FileReadStatus status = FileReadStatus::Missing;
    std::string bytes; // the whole file when Ok
};

// Reads the regular file at `path` whole, when it holds at most `max_bytes` bytes.
FileRead read_regular_file(const std::string& path, std::size_t max_bytes);

// Writes `bytes` to `path` through a temporary file of the same folder renamed over it, so that
// a crash or a full disk never leaves a half-written file in place of the previous one. False
// (the previous file untouched) when anything fails.
bool write_file_atomically(const std::string& path, const std::string& bytes);

// True when `path` names a regular file (after following links).
bool is_regular_file(const std::string& path);

// The names (no folder) of the regular files of `folder` whose name ends with `suffix`, letter
// case ignored for the suffix, sorted by name with ASCII letter case ignored.
std::vector<std::string> files_with_suffix(const std::string& folder, const std::string& suffix);

} // namespace grivo
