#pragma once
// What the core reads of the instrument's side file NAME.set.grivo (the window reads and writes
// it whole through QSettings, config/side_file.h in the Qt layer): its INI layout, for the
// settings grivo-cli takes from it (the key width, the minimum bridge, the drum tracks), without
// Qt.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace grivo::config {

// The side file of the parameter file at `set_path`.
std::string side_file_path(const std::string& set_path);

// Where the key width lies in the side file: [lecture] largeur_touche_mm=2.5
inline constexpr const char* kLectureGroup = "lecture";
inline constexpr const char* kLargeurToucheKey = "largeur_touche_mm";

// The minimum bridge of the arrangement, mm: [arrangement] pont_min_mm=1.00
inline constexpr const char* kArrangementGroup = "arrangement";
inline constexpr const char* kPontMinKey = "pont_min_mm";
// The drum tracks: [percussion] 36=5 puts General MIDI note 36 (bass drum) on track 5.
inline constexpr const char* kPercussionGroup = "percussion";

// The text of `key` in the section `[group]` of an INI text as QSettings writes it (a value in
// double quotes unquoted, blanks around it dropped); nullopt when the key is not there.
std::optional<std::string> ini_value(std::string_view text, std::string_view group,
                                     std::string_view key);

// Every key of the section `[group]` with its text, in the file's order.
std::vector<std::pair<std::string, std::string>> ini_group(std::string_view text,
                                                           std::string_view group);

// The drums' map of the keys of [percussion]: General MIDI note (0 to 127) -> track index (1 to
// 63), written as whole numbers; other keys are ignored.
std::map<int, int> carte_percussion(const std::vector<std::pair<std::string, std::string>>& keys);

// What the side file of a parameter file gives grivo-cli.
struct AnnexeInstrument {
    std::optional<double> largeur_touche_mm; // [lecture] largeur_touche_mm, as Val reads it
    std::optional<std::string> pont_min_mm;  // [arrangement] pont_min_mm, as written
    std::map<int, int> percussion;           // [percussion]
};
// Nothing of it when the file is not there or cannot be read; a key empty is not given.
AnnexeInstrument annexe_instrument(const std::string& set_path);

// The key width the side file of `set_path` gives, as Val reads it; nullopt when the file, or the
// key, is not there (or is empty), or the file cannot be read.
std::optional<double> largeur_touche_annexe(const std::string& set_path);

} // namespace grivo::config
