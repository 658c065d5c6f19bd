#pragma once
// Keeps the system awake while a run or a calibration is in progress: logind's inhibitor
// (org.freedesktop.login1.Manager.Inhibit, "sleep", mode "block") over the system bus, held as
// the descriptor logind returns and closed at the pause, the fault stop and the end. Where no
// logind answers, a note in the journal and nothing else: the run goes on. The calls never
// wait: the reply is taken when it comes.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace grivo {

class MessageJournal;
class RunProgress;

class SleepInhibitor : public QObject {
    Q_OBJECT
public:
    SleepInhibitor(RunProgress& progress, MessageJournal& journal, QObject* parent = nullptr,
                   QDBusConnection bus = QDBusConnection::systemBus());

    // The inhibitor is held (logind's descriptor is open here).
    bool tenu() const { return fd_.isValid(); }

signals:
    // logind answered: the inhibitor is held, or it was refused (`tenu` false).
    void reponse(bool tenu);
    void libere();

private:
    void update();
    void demander();
    void liberer();

    MessageJournal& journal_;
    QDBusConnection bus_;
    bool perforation_ = false;
    bool manuelle_ = false;
    bool enAttente_ = false;
    QDBusUnixFileDescriptor fd_;
};

} // namespace grivo
