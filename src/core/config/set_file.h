#pragma once
// The parameter file (.set): 162 lines in a fixed order, one value a line, CR LF line ends,
// followed by one more CR LF.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grivo::config {

// How a line holds its value.
enum class Encoding {
    Text,    // the field's text exactly as typed
    Option,  // check box value " 0" or " 1"
    Integer, // whole number, a leading blank when not negative (reserve_param)
};

struct SetAssignment {
    int line;          // 1..162
    std::string field; // "Text3", ..., "Note(1)", "Position(1)", ..., "reserve_param"
    std::string text;  // text fields: the line as it is; options: "0" or "1";
                       // reserve_param: the integer in decimal
};

struct SetReadResult {
    std::vector<SetAssignment> assignments; // in line order, only the lines to apply
                                            // (lines 18 and 151 are second copies: not listed)
    int stoppedAtLine = 0; // 0 when all 162 lines were read; else the line that ended reading
    bool complete() const { return stoppedAtLine == 0; }
};

// Reads the file's lines (without their line ends). Stops at the first missing line, at an
// option line whose value is neither 0 nor 1 (read leniently, nearest whole number), and at a
// line 160 that is not a whole number. Line 157 empty gives "6". Line 133 is read leniently to
// the nearest whole number. Line 16 (AdressePort) is listed; the caller skips it while the port
// is open.
SetReadResult read_set_lines(const std::vector<std::string>& lines);

// The text a read gives `field` (the last line that sets it); nothing when the read stopped
// before that line, the field then keeping its value.
std::optional<std::string> assigned_text(const SetReadResult& read, std::string_view field);

// Splits a file's bytes into lines: LF, CR LF (any number of CRs before the LF) and a lone CR
// each end a line, so no line keeps a CR; the empty piece after the last line end is dropped.
std::vector<std::string> split_lines(const std::string& bytes);

// Whole file content. `get(field)` gives the text of a text field or "0"/"1" for an option;
// `reserve_param` is written back as kept. Line breaks inside a text are dropped so the layout
// cannot shift.
std::string write_set(const std::function<std::string(const std::string&)>& get,
                      std::int32_t reserve_param);

// The layout itself: one entry per line 1..162, in line order.
struct SetLine {
    int line;
    std::string field;
    Encoding encoding;
};
const std::vector<SetLine>& set_layout();

// Number of lines of a parameter file.
inline constexpr int kSetLineCount = 162;

// Most bytes read from a parameter file: far more than 162 lines of settings; the rest of a
// larger file is not read.
inline constexpr std::size_t kSetFileMostBytes = 1 << 20;

struct ParameterFileRead {
    bool ok = false;      // the file could be read
    bool missing = false; // there is no such file
    std::string why;      // French reason when not ok ("c'est un dossier", "fichier introuvable")
    SetReadResult set;
};

// Reads a parameter file from disk: only a regular file (a folder, a FIFO or a device is
// refused at once, without waiting), at most kSetFileMostBytes of it.
ParameterFileRead read_parameter_file(const std::string& path);

} // namespace grivo::config
