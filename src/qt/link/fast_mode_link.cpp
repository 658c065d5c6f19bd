/*
 * Asks for the version and switches the streamed mode by sending one frame, then waiting for a
 * reply, a closed line or the time limit; ramp frames are only paced, with no reply awaited.
 */
#include "link/fast_mode_link.h"

#include "app/wait.h"
#include "link/machine_link.h"

namespace grivo {

namespace {

constexpr unsigned kAnyReply = ReplyA | ReplyB | ReplyC | ReplyD | ReplyOtherFlag;
// A stray answer of a controller that is not ours may still be on its way.
constexpr double kLateReplyMs = 20;

} // namespace

std::optional<link::FirmwareVersion> interrogation_version(MachineLink& link, int limitMs) {
    if (!link.isOpen()) return std::nullopt;
    link.mode_donnee();
    link.envoi_trame(link::kCodeVersion);
    attendre_que_au_plus(limitMs, [&] { return link.state().DataReady || !link.isOpen(); });
    const std::string answer = link.state().DataReady ? link.state().DataValue : std::string();
    link.mode_caractere();
    std::optional<link::FirmwareVersion> v = link::version_du_controleur(answer);
    if (!v) {
        // Character mode is already back, so a late letter could still raise a reply flag: the
        // pause must come before the clearing.
        attente_ms(kLateReplyMs);
        link.state().discard_queued();
        link.effacement_reponses(kAnyReply);
    }
    return v;
}

void envoi_rampes(MachineLink& link, const link::RampSettings& rampes, bool stabilisation_envoyee) {
    for (const std::string& trame : link::trames_rampes(rampes, stabilisation_envoyee)) {
        link.envoi(trame);
        // Also runs after the last frame, so whatever the caller sends next is spaced too.
        attente_ms(10);
    }
}

bool mode_en_flux(MachineLink& link, bool entrer, int limitMs) {
    if (!link.isOpen()) return false;
    link.envoi(link::trame_mode_rapide(entrer));
    // Drops stale flags; this frame's own answer arrives through the event loop, during the wait
    // below.
    link.effacement_reponses(kAnyReply);
    attendre_que_au_plus(limitMs, [&] { return link.state().any(kAnyReply) || !link.isOpen(); });
    // Silence up to the limit gives false, just as "B" does.
    return link.state().ReplyA;
}

} // namespace grivo
