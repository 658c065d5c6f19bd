#pragma once
// File names between the file system and the window. The file system's names are bytes and
// need not be valid UTF-8 (a Latin-1 "é" on disk); a QString made from such a name has lost
// them. Paths are kept as bytes from where they come in (the command line, a folder listing)
// to where the file is opened, and turned into text only to be shown.

#include <QString>
#include <string>

namespace grivo {

// The text shown for a path or a name given as the file system's bytes.
QString shown_name(const std::string& bytes);

// The file system's bytes of a path that Qt gives as text (a file dialog's answer). When the
// text does not stand for the bytes one to one (a name that is not valid UTF-8 comes back with
// replacement characters), each element of the path is looked for in its folder among the
// names that are shown that way; the text's own encoding is kept when none is found.
std::string path_bytes(const QString& path);

} // namespace grivo
