/*
 * Turns the INI text of an instrument's side file into the few settings the core needs. The file
 * is read once as bytes, then ini_group scans that text afresh for each section wanted, and
 * ini_value and carte_percussion work on the pairs it returns. Nothing is cached between calls, so
 * each query of a path reads the disk again. An unreadable file yields an empty result rather than
 * an error.
 */
#include "config/side_settings.h"

#include "app/numbers.h"
#include "app/regular_file.h"

namespace grivo::config {

namespace {

constexpr std::size_t kMostBytes = 1 << 20;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The '\r' is dropped at the back only: lines are cut at '\n', so a CR LF file leaves one
    // there.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string side_file_path(const std::string& set_path) {
    return set_path + ".grivo";
}

// Sections of the same name that appear twice are merged, and repeated keys are all kept, in file
// order.
std::vector<std::pair<std::string, std::string>> ini_group(std::string_view text,
                                                           std::string_view group) {
    std::vector<std::pair<std::string, std::string>> out;
    bool inside = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any line starting with '[' ends the current section, even a malformed one without
            // its ']'.
            inside = line.size() >= 2 && line.back() == ']' &&
                     trimmed(line.substr(1, line.size() - 2)) == group;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inside || equals == std::string_view::npos) continue;
        std::string_view value = trimmed(line.substr(equals + 1));
        // Quotes go after the trimming, so blanks inside them survive; escapes are left as
        // written.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        out.emplace_back(std::string(trimmed(line.substr(0, equals))), std::string(value));
    }
    return out;
}

std::optional<std::string> ini_value(std::string_view text, std::string_view group,
                                     std::string_view key) {
    // The first of several equal keys wins. Moving out is fine because the pairs belong to a
    // temporary that lives until the loop ends.
    for (auto& [name, value] : ini_group(text, group))
        if (name == key) return std::move(value);
    return std::nullopt;
}

std::map<int, int> carte_percussion(const std::vector<std::pair<std::string, std::string>>& keys) {
    std::map<int, int> out;
    for (const auto& [key, value] : keys) {
        long long note = 0, track = 0;
        if (digits_only(key, note, 3) && digits_only(value, track, 2) && note <= 127 &&
            track >= 1 && track <= 63)
            out[static_cast<int>(note)] = static_cast<int>(track);
    }
    return out;
}

AnnexeInstrument annexe_instrument(const std::string& set_path) {
    AnnexeInstrument a;
    const FileBytes file = read_regular_file(side_file_path(set_path), kMostBytes);
    if (!file.ok) return a;
    const std::optional<std::string> key = ini_value(file.bytes, kLectureGroup, kLargeurToucheKey);
    // An empty value counts as absent, so it cannot be taken for a width of 0.
    if (key && !key->empty()) a.largeur_touche_mm = val(*key);
    const std::optional<std::string> pont = ini_value(file.bytes, kArrangementGroup, kPontMinKey);
    if (pont && !pont->empty()) a.pont_min_mm = *pont;
    a.percussion = carte_percussion(ini_group(file.bytes, kPercussionGroup));
    return a;
}

std::optional<double> largeur_touche_annexe(const std::string& set_path) {
    return annexe_instrument(set_path).largeur_touche_mm;
}

} // namespace grivo::config
