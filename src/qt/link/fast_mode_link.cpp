#include "link/fast_mode_link.h"

#include "app/wait.h"
#include "link/machine_link.h"

#include <QTimer>

namespace grivo {

namespace {

constexpr unsigned kAnyReply = ReplyA | ReplyB | ReplyC | ReplyD | ReplyOtherFlag;
// A stray answer of a controller that is not ours may still be on its way.
constexpr double kLateReplyMs = 20;

// Runs the event loop until `done()` or `limitMs`; true when done.
bool attendre_borne(MachineLink& link, int limitMs, const std::function<bool()>& done) {
    bool expired = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&expired] { expired = true; });
    limit.start(limitMs);
    attendre_que([&] { return done() || expired || !link.isOpen(); });
    return done();
}

} // namespace

std::optional<link::FirmwareVersion> interrogation_version(MachineLink& link, int limitMs) {
    if (!link.isOpen()) return std::nullopt;
    link.mode_donnee();
    link.envoi_trame(link::kCodeVersion);
    const bool came = attendre_borne(link, limitMs, [&] { return link.state().DataReady; });
    const std::string answer = came ? link.state().DataValue : std::string();
    link.mode_caractere();
    std::optional<link::FirmwareVersion> v = link::version_du_controleur(answer);
    if (!v) {
        attente_ms(kLateReplyMs);
        link.state().discard_queued();
        link.effacement_reponses(kAnyReply);
    }
    return v;
}

void envoi_rampes(MachineLink& link, const link::RampSettings& rampes) {
    for (const link::RampParameter& p : link::parametres_rampes(rampes)) {
        link.envoi_trame(p.code, p.value);
        attente_ms(10);
    }
}

bool mode_en_flux(MachineLink& link, bool entrer, int limitMs) {
    if (!link.isOpen()) return false;
    link.envoi_trame(link::kCodeStream, entrer ? 1.0 : 0.0);
    link.effacement_reponses(kAnyReply);
    attendre_borne(link, limitMs, [&] { return link.state().any(kAnyReply); });
    return link.state().ReplyA;
}

} // namespace grivo
