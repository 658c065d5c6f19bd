#pragma once
// The fast mode of our own firmware on a MachineLink: the version query that tells our
// firmware from any other, the ramp parameters, entering and leaving the streamed mode. Every
// wait is bounded. The streamed commands themselves are the run's, kept in a
// link::StreamLedger fed with MachineLink::characterReceived.

#include "link/fast_mode.h"

#include <optional>

namespace grivo {

class MachineLink;

// Our firmware answers "QVxxxxx" at once; a controller that only follows the wire contract of
// the catalogue does not answer it at all.
inline constexpr int kVersionReplyMs = 300;
inline constexpr int kStreamReplyMs = 1000;

// "QVxxxxx", then at most `limitMs` for the five characters of our answer. Our firmware's
// version, or nothing: no answer, or one that is not ours (whatever it sent is dropped, so
// that no later sender takes it for its own reply). Ask it while no command is outstanding.
std::optional<link::FirmwareVersion> interrogation_version(MachineLink& link,
                                                           int limitMs = kVersionReplyMs);

// The four ramp frames, 10 ms apart, as the parameter upload paces its frames. Only to a
// controller that answered the version query.
void envoi_rampes(MachineLink& link, const link::RampSettings& rampes,
                  bool stabilisation_envoyee = false);

// "QS00001" (entrer) or "QS00000", and at most `limitMs` for its answer: true on "A". Refused
// ("B") by a board that was not asked the version since its reset, lacks its parameters or
// still has a command to run.
bool mode_en_flux(MachineLink& link, bool entrer, int limitMs = kStreamReplyMs);

} // namespace grivo
