/*
 * Looks up one key of an INI text in a single forward pass over views, copying nothing but the
 * value it returns. The key width is reached through the side path, a bounded read, that lookup
 * and a lenient number conversion; a failed read or lookup ends the chain with nullopt.
 */
#include "config/side_settings.h"

#include "app/numbers.h"
#include "app/regular_file.h"

namespace grivo::config {

namespace {

constexpr std::size_t kMostBytes = 1 << 20;

// Dropping a trailing CR lets lines that end in CR LF compare like those ending in LF.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string side_file_path(const std::string& set_path) {
    return set_path + ".grivo";
}

// The first match wins, and a section that appears twice is searched in both places.
std::optional<std::string> ini_value(std::string_view text, std::string_view group,
                                     std::string_view key) {
    bool inside = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // The line is consumed before any continue below, or the loop would never advance.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // A header without its closing bracket matches no group, so the keys under it are
            // skipped.
            inside = line.size() >= 2 && line.back() == ']' &&
                     trimmed(line.substr(1, line.size() - 2)) == group;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inside || equals == std::string_view::npos || trimmed(line.substr(0, equals)) != key)
            continue;
        std::string_view value = trimmed(line.substr(equals + 1));
        // A lone quote is too short to be a pair and stays in the value.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

std::optional<double> largeur_touche_annexe(const std::string& set_path) {
    const FileBytes file = read_regular_file(side_file_path(set_path), kMostBytes);
    if (!file.ok) return std::nullopt;
    const std::optional<std::string> text = ini_value(file.bytes, kLectureGroup, kLargeurToucheKey);
    // An empty value stops here, since val would turn it into a width of 0.
    if (!text || text->empty()) return std::nullopt;
    return val(*text);
}

} // namespace grivo::config
