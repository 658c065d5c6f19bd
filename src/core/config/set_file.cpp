/*
 * Reads and writes the parameter file, in which a value is known only by its line number. One
 * layout, built once, drives both directions: the reader walks it to turn lines into named
 * assignments, and the writer walks it to ask a callback for each field. read_parameter_file
 * chains the bounded file read, the split into lines and the interpretation. Reading stops at the
 * first line that is absent or unacceptable, and the assignments made before it are kept.
 */
#include "config/set_file.h"

#include "app/numbers.h"
#include "app/regular_file.h"

#include <cstdint>
#include <limits>

namespace grivo::config {

namespace {

std::string note(int i) {
    return "Note(" + std::to_string(i) + ")";
}
std::string position(int i) {
    return "Position(" + std::to_string(i) + ")";
}

// NBTouches and Check1 are written twice; line 18 and 151 hold the copies that are not read.
bool is_second_copy(int line) {
    // Tied to the order in build_layout, like the two line constants below: an entry inserted
    // there shifts these numbers.
    return line == 18 || line == 151;
}

constexpr int kLineValidPwm = 160; // read strictly: a whole number or the reading stops
constexpr int kLineText17 = 157;   // an empty line gives the default threshold
constexpr const char* kText17WhenEmpty = "6";

std::vector<SetLine> build_layout() {
    std::vector<SetLine> out;
    auto add = [&out](std::string field, Encoding e) {
        out.push_back({static_cast<int>(out.size()) + 1, std::move(field), e});
    };
    auto add_tracks = [&](int from, int to) {
        for (int i = from; i <= to; ++i) {
            add(note(i), Encoding::Text);
            add(position(i), Encoding::Text);
        }
    };
    for (const char* f :
         {"Text3",   "Text5",         "Text6",     "ReferenceX", "VitesseX", "VitesseY", "MaxZ",
          "TempoZ",  "Text_origineX", "nb_PasX",   "nb_PasY",    "PasmotY",  "NbpasY",   "vitesse",
          "Poincon", "AdressePort",   "NBTouches", "NBTouches",  "Text11",   "Text12",   "Text13"})
        add(f, Encoding::Text);
    add_tracks(1, 55);
    add("Demipas", Encoding::Option);
    add("reserve_param", Encoding::Integer);
    add("PontY", Encoding::Text);
    add_tracks(56, 63);
    add("Check1", Encoding::Option);
    add("Check2", Encoding::Option);
    add("Check3", Encoding::Option);
    add("Check4", Encoding::Option);
    add("Text16", Encoding::Text);
    add("Check5", Encoding::Option);
    add("Text17", Encoding::Text);
    add("Check6", Encoding::Option);
    add("Dist_cartons", Encoding::Text);
    add("valid_pwm", Encoding::Option);
    add("dcycle_pwm", Encoding::Text);
    add("Check1", Encoding::Option);
    return out;
}

// Value of an option line, or false when the box cannot take it (only 0 and 1).
bool read_option(int line, const std::string& text, long long& value) {
    if (line == kLineValidPwm) {
        if (!strict_integer(text, value)) return false;
    } else {
        // Ordinary options are rounded first: "0.5" gives 0 and is accepted, "1.5" gives 2 and is
        // refused.
        value = static_cast<long long>(round_half_even(val(text)));
    }
    return value == 0 || value == 1;
}

std::int32_t read_reserve(const std::string& text) {
    const double v = round_half_even(val(text));
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // Clamped before the cast, since converting a double outside the 32-bit range is undefined:
    // 1e10 becomes 2147483647.
    return static_cast<std::int32_t>(v < lo ? lo : v > hi ? hi : v);
}

// A text field's value must stay on its own line.
std::string one_line(std::string text) {
    // A line break inside a value would push every later value onto the wrong line.
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

} // namespace

const std::vector<SetLine>& set_layout() {
    static const std::vector<SetLine> layout = build_layout();
    return layout;
}

SetReadResult read_set_lines(const std::vector<std::string>& lines) {
    SetReadResult result;
    for (const SetLine& entry : set_layout()) {
        // A file of 40 lines stops at 41. The test comes before the skip of second copies, so a
        // file of 17 lines stops at 18 although that line is not used.
        if (entry.line > static_cast<int>(lines.size())) {
            result.stoppedAtLine = entry.line;
            break;
        }
        const std::string& text = lines[entry.line - 1];
        if (is_second_copy(entry.line)) continue;
        std::string value;
        switch (entry.encoding) {
        case Encoding::Text:
            // Only a truly empty line gets the default; a blank one is passed on as it is.
            value = (entry.line == kLineText17 && text.empty()) ? kText17WhenEmpty : text;
            break;
        case Encoding::Option: {
            long long v = 0;
            // Returns at once, because a break here would leave only the switch and still record
            // the line.
            if (!read_option(entry.line, text, v)) {
                result.stoppedAtLine = entry.line;
                return result;
            }
            value = plain(v);
            break;
        }
        case Encoding::Integer:
            value = plain(read_reserve(text));
            break;
        }
        result.assignments.push_back({entry.line, entry.field, std::move(value)});
    }
    return result;
}

std::optional<std::string> assigned_text(const SetReadResult& read, std::string_view field) {
    std::optional<std::string> text;
    for (const SetAssignment& a : read.assignments)
        if (a.field == field) text = a.text;
    return text;
}

std::vector<std::string> split_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    const std::size_t n = bytes.size();
    std::size_t start = 0;
    // A terminator at the very end adds no empty line: "a\n" gives one line, and empty input gives
    // none.
    while (start < n) {
        std::size_t end = start;
        while (end < n && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        lines.push_back(bytes.substr(start, end - start));
        if (end == n) break;
        // CRs followed by LF end the line together with it; a CR that no LF follows ends the
        // line alone.
        std::size_t next = end;
        while (next < n && bytes[next] == '\r')
            ++next;
        // "a\r\r\nb" gives "a" and "b"; "a\r\rb" gives "a", an empty line and "b".
        start = next < n && bytes[next] == '\n' ? next + 1 : end + 1;
    }
    return lines;
}

ParameterFileRead read_parameter_file(const std::string& path) {
    ParameterFileRead r;
    const FileBytes file = read_regular_file(path, kSetFileMostBytes);
    if (!file.ok) {
        r.why = file.why;
        r.missing = file.refusal == RegularFile::Refusal::Missing;
        return r;
    }
    // ok tells only that the bytes were read; an early stop shows in set.stoppedAtLine.
    r.ok = true;
    r.set = read_set_lines(split_lines(file.bytes));
    return r;
}

std::string write_set(const std::function<std::string(const std::string&)>& get,
                      std::int32_t reserve_param) {
    static const std::string kEnd = "\r\n";
    std::string out;
    for (const SetLine& entry : set_layout()) {
        switch (entry.encoding) {
        case Encoding::Text:
            // A field with two lines is asked for twice, so both copies are written.
            out += one_line(get(entry.field));
            break;
        case Encoding::Option:
            // Any text other than "1" is written as unchecked.
            out += get(entry.field) == "1" ? " 1" : " 0";
            break;
        case Encoding::Integer:
            out += with_sign_space(reserve_param);
            break;
        }
        out += kEnd;
    }
    // One more line end closes the file with an empty line after the 162 values.
    return out + kEnd;
}

} // namespace grivo::config
