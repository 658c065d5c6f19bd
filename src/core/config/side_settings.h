#pragma once
// What the core reads of the instrument's side file NAME.set.grivo (the window reads and writes
// it whole through QSettings, config/side_file.h in the Qt layer): its INI layout, for the key
// width that grivo-cli audio takes when no --touche is given, without Qt.

#include <optional>
#include <string>
#include <string_view>

namespace grivo::config {

// The side file of the parameter file at `set_path`.
std::string side_file_path(const std::string& set_path);

// Where the key width lies in the side file: [lecture] largeur_touche_mm=2.5
inline constexpr const char* kLectureGroup = "lecture";
inline constexpr const char* kLargeurToucheKey = "largeur_touche_mm";

// The text of `key` in the section `[group]` of an INI text as QSettings writes it (a value in
// double quotes unquoted, blanks around it dropped); nullopt when the key is not there.
std::optional<std::string> ini_value(std::string_view text, std::string_view group,
                                     std::string_view key);

// The key width the side file of `set_path` gives, as Val reads it; nullopt when the file, or the
// key, is not there (or is empty), or the file cannot be read.
std::optional<double> largeur_touche_annexe(const std::string& set_path);

} // namespace grivo::config
