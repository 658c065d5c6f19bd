#pragma once
// The settings of one instrument and one machine, as one table: name (also the widget's
// objectName), kind, caption, tooltip, design default and whether the parameter file keeps it.
// The scale (Note(i), Position(i), i = 1..63) has its own defaults below.

#include <string>
#include <string_view>
#include <vector>

namespace grivo::config {

enum class FieldKind { Number, Integer, Option };

struct FieldInfo {
    const char* name; // "NBTouches", "Text11", "Demipas", ...
    FieldKind kind;
    const char* label;       // caption beside the field, "" when none
    const char* tip;         // tooltip, "" when none
    const char* defaultText; // "29", "0.21"; options: "1" checked / "0" unchecked
    bool stored;             // kept in the .set file
};

// Every setting, in table order, followed by Text3, Text5, Text6 and ReferenceX.
const std::vector<FieldInfo>& parameter_fields();

// The setting of that name, nullptr when there is none.
const FieldInfo* find_field(std::string_view name);

// Number of tracks the window offers (Note(1..63), Position(1..63)).
inline constexpr int kTrackCount = 63;

// Default scale: the texts of Note(track) and Position(track), track = 1..63 ("0" from track 30
// on, "" outside 1..63).
std::string default_note(int track);
std::string default_position(int track);

// The design default of any field by its name: a setting of the table, "Note(i)" or
// "Position(i)"; "" for a name that is none of these.
std::string default_field_text(std::string_view name);

} // namespace grivo::config
