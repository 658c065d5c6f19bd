#pragma once
// Desktop notifications for an operator who is not watching: the end of a run and a fault
// stop. Through the freedesktop notification service on the session bus; when it does not
// answer, a message of a system tray icon where there is a tray; otherwise nothing.

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QSystemTrayIcon;

namespace grivo {

class RunProgress;

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    DesktopNotifier(RunProgress& progress, QObject* parent = nullptr,
                    QDBusConnection bus = QDBusConnection::sessionBus());

    void notifier(const QString& titre, const QString& texte);

signals:
    // What became of a notification: shown by the service, by the tray, or not at all.
    void notifie(const QString& titre, const QString& par);

private:
    void parIcone(const QString& titre, const QString& texte);

    QDBusConnection bus_;
    QString fichier_;
    QSystemTrayIcon* icone_ = nullptr;
};

} // namespace grivo
