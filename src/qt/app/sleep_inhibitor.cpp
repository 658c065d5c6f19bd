/*
 * Turns the progress signals into two flags, one for a run and one for manual work, and asks
 * logind for a sleep inhibitor while either is set. Every change of a flag goes through one
 * decision step, which requests or releases only when the held state differs from the wanted one.
 * The request is asynchronous, so the flags may change before its reply; the reply handler
 * therefore runs the decision again.
 */
#include "app/sleep_inhibitor.h"

#include "app/journal.h"
#include "app/message_journal.h"
#include "app/run_progress.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace grivo {

SleepInhibitor::SleepInhibitor(RunProgress& progress, MessageJournal& journal, QObject* parent,
                               QDBusConnection bus)
    : QObject(parent), journal_(journal), bus_(std::move(bus)) {
    auto running = [this](bool on) {
        perforation_ = on;
        update();
    };
    connect(&progress, &RunProgress::runStarted, this, [running] { running(true); });
    connect(&progress, &RunProgress::runResumed, this, [running] { running(true); });
    connect(&progress, &RunProgress::runPaused, this, [running] { running(false); });
    connect(&progress, &RunProgress::runEnded, this, [running] { running(false); });
    connect(&progress, &RunProgress::manualOperation, this, [this](bool on) {
        manuelle_ = on;
        update();
    });
}

void SleepInhibitor::update() {
    const bool wanted = perforation_ || manuelle_;
    // At most one request is in flight. If a run pauses before the reply, nothing is held yet and
    // nothing happens here; the reply handler comes back to release.
    if (wanted && !tenu() && !enAttente_) demander();
    if (!wanted && tenu()) liberer();
}

void SleepInhibitor::demander() {
    const QString why = perforation_ ? "Perforation en cours" : "Calibration en cours";
    // No retry is scheduled after a failure: the next progress signal that still wants the
    // inhibitor asks again.
    if (!bus_.isConnected()) {
        journal_.note(
            "Mise en veille non bloquée : bus système inaccessible (" +
            QString::fromStdString(erreur_dbus_texte(bus_.lastError().name().toStdString())) + ")");
        emit reponse(false);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", "Inhibit");
    call << QString("sleep") << QString("Grivo") << why << QString("block");
    enAttente_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        w->deleteLater(); // with it the reply's own copy of the descriptor
        // Cleared before the error test, so that a refusal does not block later requests.
        enAttente_ = false;
        if (reply.isError() || !reply.value().isValid()) {
            const QString why =
                reply.isError()
                    ? QString::fromStdString(erreur_dbus_texte(reply.error().name().toStdString()))
                    : QString("réponse sans descripteur");
            journal_.note("Mise en veille non bloquée : logind ne répond pas (" + why + ")");
            emit reponse(false);
            return;
        }
        fd_ = reply.value();
        emit reponse(true);
        update(); // released meanwhile: let it go at once
    });
}

void SleepInhibitor::liberer() {
    // Replacing the descriptor drops the one held here; logind lifts the inhibitor once its last
    // copy is closed.
    fd_ = QDBusUnixFileDescriptor();
    emit libere();
}

} // namespace grivo
