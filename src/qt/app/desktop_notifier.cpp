/*
 * Turns the start, end and pause signals of a run into desktop notifications. The start only
 * stores the file's name; an end or a fault pause goes to notifier, which calls the session bus
 * without waiting for the answer, and parIcone takes over when the bus is not connected or the
 * reply is an error. Each path ends by emitting notifie with the means used.
 */
#include "app/desktop_notifier.h"

#include "app/run_progress.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace grivo {

DesktopNotifier::DesktopNotifier(RunProgress& progress, QObject* parent, QDBusConnection bus)
    : QObject(parent), bus_(std::move(bus)) {
    connect(&progress, &RunProgress::runStarted, this,
            [this](const QString& fichier) { fichier_ = QFileInfo(fichier).fileName(); });
    connect(&progress, &RunProgress::runEnded, this, [this](bool completed, const QString& m) {
        // An end signalled before any start has no file name and shows `m` alone.
        const QString text = fichier_.isEmpty() ? m : fichier_ + " : " + m;
        notifier(completed ? "Perforation terminée" : "Perforation non lancée", text);
    });
    connect(&progress, &RunProgress::runPaused, this, [this](bool fault, const QString& m) {
        if (fault) notifier("Perforation arrêtée sur défaut", m);
    });
}

void DesktopNotifier::notifier(const QString& titre, const QString& texte) {
    if (!bus_.isConnected()) {
        parIcone(titre, texte);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                       "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    // Notify takes its arguments by exact D-Bus type, hence 0u for the unsigned id (0 replaces no
    // earlier notification); -1 leaves the display time to the service.
    call << QString("Grivo") << 0u << QString("grivo") << titre << texte << QStringList()
         << QVariantMap() << -1;
    // As a child of the notifier the watcher goes with it, so no late reply reaches a destroyed
    // object.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, titre, texte](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<uint> reply = *w;
                w->deleteLater();
                if (reply.isError())
                    parIcone(titre, texte);
                else
                    emit notifie(titre, "service");
            });
}

void DesktopNotifier::parIcone(const QString& titre, const QString& texte) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        emit notifie(titre, QString());
        return;
    }
    if (!icone_) {
        icone_ = new QSystemTrayIcon(QGuiApplication::windowIcon(), this);
        icone_->setToolTip("Grivo");
    }
    icone_->show();
    icone_->showMessage(titre, texte);
    emit notifie(titre, "icone");
}

} // namespace grivo
