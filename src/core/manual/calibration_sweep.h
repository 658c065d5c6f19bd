#pragma once
// The values a calibration sweep writes pass after pass: the step duration of a motor 50 µs
// shorter each pass (X and Y), the punch pulse 5 longer each pass with the delay after it twice
// the pulse (Z). A box read as a whole number (blanks around allowed); anything else stops the
// sweep with a message, and so does a value past the sweep's bound: a step duration at or below
// 0, or a pulse whose stroke (pulse and delay, three times the pulse, in the controller's
// milliseconds) would reach the 1,000 ms the punch watchdog of a run allows.

#include <string>
#include <string_view>

namespace grivo::manual {

inline constexpr long long kPasCalibrationMoteur = 50; // µs less per pass
inline constexpr long long kPasCalibrationZ = 5;       // more per pass
inline constexpr long long kCoupMaxZMs = 1000;         // the punch watchdog of a run

struct SweepValue {
    bool ok = false;
    long long value = 0; // the value to write when ok
    std::string message; // why the sweep stops, in French, when not ok
};

// The next step duration after `text` (the box of field `libelle`, "Vitesse X"...).
SweepValue duree_suivante(std::string_view text, const char* libelle);

// The next punch pulse after `text` (TempoZ); MaxZ is then twice it.
SweepValue impulsion_suivante(std::string_view text);

// MaxZ for a pulse: twice it.
long long delai_pour_impulsion(long long tempo);

} // namespace grivo::manual
