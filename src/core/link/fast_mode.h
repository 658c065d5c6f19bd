#pragma once
// The fast mode of our own controller firmware, as the host writes and reads it: the version
// query, the ramp parameters and the frames of the streamed mode. A controller that only
// follows the wire contract of the other frames answers none of them (firmware/README.md).
//
// "QVxxxxx" is answered at once with five characters: "#G", the fast mode's version (one
// digit), the number of commands the host may keep outstanding (two digits). The ramps: "HX",
// "HY" the shortest µs a step along a ramp (the top speed), "KX", "KY" the acceleration in
// steps/s²; the start speed stays PX, PY. "QS00001" enters the streamed mode ("A"; "B" when
// refused), "QS00000" leaves it; "QPxxxxx" halts after the command in progress; "QCxxxxx",
// once the board said "H", owes the count of the commands it answered, taken with a lone LF
// (its last five digits).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grivo::link {

inline constexpr const char* kCodeVersion = "QV";
inline constexpr const char* kCodeStream = "QS";
inline constexpr const char* kCodePause = "QP";
inline constexpr const char* kCodeCount = "QC";
// The keep-alive of a stream: sent every kKeepAliveMs while the streamed mode runs. Our
// firmware halts a stream after the command in progress when no byte has come for
// kKeepAliveLimitMs while commands are queued: a host that died leaves the machine within one
// step of what it was told.
inline constexpr const char* kCodeKeepAlive = "QL";
// The watch of the disk on the Y motor, on a board that has one: "QW00001" on (a Y move then
// answers "D" with the steps its disk shows lost, as an X move), "QW00000" off.
inline constexpr const char* kCodeVeilleY = "QW";
inline constexpr int kKeepAliveMs = 200;
inline constexpr int kKeepAliveLimitMs = 1500;
// What the board says once it has stopped in the streamed mode.
inline constexpr char kHalt = 'H';
inline constexpr std::size_t kVersionAnswerLength = 5;
// The count of a halt comes as its last five digits: the board counts past 99,999.
inline constexpr long long kCountModulus = 100000;

// The service line's text when the controller did not answer the version query: "Mode rapide"
// is unticked.
inline constexpr const char* kModeRapideInconnu = "Le contrôleur ne connaît pas le mode rapide";

struct FirmwareVersion {
    int version = 0; // of the fast mode
    int depth = 0;   // commands the host may keep outstanding in the streamed mode
    // Version 2: the board has a disk on its Y motor (and "QW" watches it).
    bool disque_y = false;
};

// Our firmware's answer to "QVxxxxx": "#G", a digit, two digits, a depth of at least 1; the
// digit 2 for a board with a Y disk.
// Nothing for any other text: a controller that is not ours.
std::optional<FirmwareVersion> version_du_controleur(std::string_view answer);

// The ramps of both axes: the shortest step duration along a ramp (µs, the top speed) and the
// acceleration (steps/s², in the frame's steps: half steps for the "m" frames). A zero in
// either turns that axis's ramp off: it then runs at its start speed, PX or PY.
struct RampSettings {
    double duree_min_x_us = 0;
    double duree_min_y_us = 0;
    double acceleration_x = 0;
    double acceleration_y = 0;
    // The streamed mode's settle time before each stroke, ms ("QT"): the board drives the
    // punch only once it has passed. 0: none, the stroke right after the moves.
    double stabilisation_ms = 0;
};

inline constexpr const char* kCodeStabilisation = "QT";

// The frames "HX", "HY", "KX", "KY" with their values, in that order, each ending in LF; then
// "QT" with the settle time when it is set, or when `stabilisation_envoyee` (the board may hold
// one sent before: sent at 0 too).
std::vector<std::string> trames_rampes(const RampSettings& r, bool stabilisation_envoyee = false);

// "QS00001" to enter the streamed mode, "QS00000" to leave it, with its LF.
std::string trame_mode_rapide(bool entrer);

} // namespace grivo::link
