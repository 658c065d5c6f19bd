#include "link/controller_probe.h"

#include "app/clock.h"
#include "app/wait.h"
#include "link/machine_link.h"
#include "link/parameter_upload.h"

namespace grivo {

namespace {

constexpr unsigned kAnyReply = ReplyA | ReplyB | ReplyC | ReplyD | ReplyOtherFlag;
// A reply to a query sent just before the last one may still be on its way.
constexpr double kLateReplyMs = 20;

// Sends "ONxxxxx" and waits for any character, at most `limitMs`; false without one.
bool ask(MachineLink& link, int limitMs) {
    link.envoi_trame("ON");
    link.effacement_reponses(kAnyReply);
    return link.attente_reponse(kAnyReply, nullptr, limitMs);
}

} // namespace

bool attente_controleur(MachineLink& link, int limitMs) {
    const Clock& clock = Clock::current();
    const double start = clock.maintenant_ms();
    while (link.isOpen() && clock.maintenant_ms() - start < limitMs) {
        if (!ask(link, kProbeIntervalMs)) continue;
        attente_ms(kLateReplyMs);
        link.effacement_reponses(kAnyReply);
        return link.isOpen();
    }
    return false;
}

Readiness interrogation_pret(MachineLink& link, int limitMs) {
    if (!link.isOpen() || !ask(link, limitMs)) return Readiness::Silent;
    return link.state().ReplyA ? Readiness::Ready : Readiness::NotReady;
}

Readiness parametres_puis_pret(MachineLink& link, ParameterUpload& upload, int limitMs) {
    upload.param_arduino();
    return interrogation_pret(link, limitMs);
}

} // namespace grivo
