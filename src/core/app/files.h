#pragma once
// Files written whole and folder listings, by the file system's own bytes (a name need not be
// valid UTF-8). Files read from outside: see regular_file.h.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace grivo {

// Writes `bytes` to `path` through a temporary file of the same folder renamed over it, so that
// a crash or a full disk never leaves a half-written file in place of the previous one. False
// (the previous file untouched) when anything fails.
bool write_file_atomically(const std::string& path, const std::string& bytes);

// The same with the bytes made piece by piece: `produce` hands each piece to the writer it is
// given, which returns false once the file cannot take it; `produce` returns false to give up.
// Either way the previous file stays as it was.
using PieceWriter = std::function<bool(const char* data, std::size_t size)>;
bool write_file_atomically_by_pieces(const std::string& path,
                                     const std::function<bool(const PieceWriter&)>& produce);

// The names (no folder) of the regular files of `folder` whose name ends with `suffix`, letter
// case ignored for the suffix, sorted by name with ASCII letter case ignored.
std::vector<std::string> files_with_suffix(const std::string& folder, const std::string& suffix);

} // namespace grivo
