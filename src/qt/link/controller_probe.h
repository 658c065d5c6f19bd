#pragma once
// Whether the controller is there and ready, asked with "ONxxxxx", every wait bounded.
//
// An Arduino board restarts when its port is opened (the kernel raises DTR) and its bootloader
// takes what comes first, so a connection waits until the controller answers before it sends
// anything that matters. Any reply letter means the controller runs: our firmware answers "B"
// until it has its parameters again, a firmware that only follows the wire contract answers "A"
// or "B", so does grivo-sim.

namespace grivo {

class MachineLink;
class ParameterUpload;

// The bounds of the waits, milliseconds.
inline constexpr int kProbeIntervalMs = 200;    // a query unanswered this long is asked again
inline constexpr int kControllerStartMs = 4000; // a bootloader is done within this (1 s or so)
inline constexpr int kReadinessReplyMs = 1000;  // a running controller answers "ON" at once

// "ONxxxxx" again and again until the controller answers with any character, at most
// `limitMs`. True once it answered; the reply is then cleared, with any late one to an earlier
// query, so that no later sender takes it for its own.
bool attente_controleur(MachineLink& link, int limitMs = kControllerStartMs);

// What the controller said to one "ONxxxxx".
enum class Readiness { Ready, NotReady, Silent };
Readiness interrogation_pret(MachineLink& link, int limitMs = kReadinessReplyMs);

// The whole parameter upload again (param_arduino), then "ONxxxxx" once: what a run asks before
// it resumes after a fault, or when "ON" was answered "B" because the controller had restarted
// and lost its parameters.
Readiness parametres_puis_pret(MachineLink& link, ParameterUpload& upload,
                               int limitMs = kReadinessReplyMs);

} // namespace grivo
