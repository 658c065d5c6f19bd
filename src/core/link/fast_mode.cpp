/*
 * Decodes the controller's version answer and builds the frames that set the ramps and switch the
 * streamed mode, all as pure text without touching the port.
 */
#include "link/fast_mode.h"

#include "link/frame.h"

namespace grivo::link {

namespace {
bool digit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

std::optional<FirmwareVersion> version_du_controleur(std::string_view a) {
    // The length is tested first, which makes the fixed indexes below valid. "#G216" gives version
    // 2, depth 16 and disque_y true.
    if (a.size() != kVersionAnswerLength || a[0] != '#' || a[1] != 'G') return std::nullopt;
    for (std::size_t i = 2; i < a.size(); ++i)
        if (!digit(a[i])) return std::nullopt;
    FirmwareVersion v;
    v.version = a[2] - '0';
    v.depth = (a[3] - '0') * 10 + (a[4] - '0');
    if (v.version < 1 || v.depth < 1) return std::nullopt;
    v.disque_y = v.version == 2;
    return v;
}

std::vector<std::string> trames_rampes(const RampSettings& r, bool stabilisation_envoyee) {
    std::vector<std::string> out = {frame("HX", r.duree_min_x_us), frame("HY", r.duree_min_y_us),
                                    frame("KX", r.acceleration_x), frame("KY", r.acceleration_y)};
    // A zero is skipped only if no settle time was sent before; otherwise it must go out to
    // replace the value the board may still hold.
    if (r.stabilisation_ms != 0 || stabilisation_envoyee)
        out.push_back(frame(kCodeStabilisation, r.stabilisation_ms));
    return out;
}

std::string trame_mode_rapide(bool entrer) {
    return frame(kCodeStream, entrer ? 1.0 : 0.0);
}

} // namespace grivo::link
