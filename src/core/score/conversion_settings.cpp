// The conversion settings from the fields that hold them, by the fields' names.

#include "config/parameter_fields.h"
#include "score/conversion.h"

namespace grivo::score {

// Builds the settings by asking the given lookup for each value by field name. The two check
// fields count as on only when their text is exactly "1"; the notes are gathered in order from
// "Note(1)" to config::kTrackCount. The defaults take the same path with another lookup.
ConversionSettings conversion_settings_from(const FieldText& field) {
    ConversionSettings s;
    s.NbpasY = field("NbpasY");
    s.PasmotY = field("PasmotY");
    s.vitesse = field("vitesse");
    s.Poincon = field("Poincon");
    s.finger_on = field("Check4") == "1";
    s.finger_mm = field("Text16");
    s.check_scale = field("Check5") == "1";
    s.NBTouches = field("NBTouches");
    for (int i = 1; i <= config::kTrackCount; ++i)
        s.Note.push_back(field("Note(" + std::to_string(i) + ")"));
    s.PontY = field("PontY");
    s.bridge_threshold = field("Text17");
    s.simulation_code = field("Text9");
    return s;
}

ConversionSettings default_conversion_settings() {
    return conversion_settings_from(config::default_field_text);
}

} // namespace grivo::score
