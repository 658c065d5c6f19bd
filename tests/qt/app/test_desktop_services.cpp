// Sleep inhibitor and desktop notifications over a real D-Bus: a private dbus-daemon started
// by the test, the program's system and session buses pointed at it, and small stand-ins for
// logind and the notification service registered on it. The inhibitor's descriptor is the
// write end of a pipe the stand-in keeps the read end of: the pipe hangs up exactly when every
// copy of the descriptor was closed.

#include "app/desktop_notifier.h"
#include "app/message_journal.h"
#include "app/message_lines.h"
#include "app/run_progress.h"
#include "app/sleep_inhibitor.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace grivo;

namespace {

constexpr int kWaitMs = 10000;

// The bus of the whole test program, started before anything uses D-Bus.
class PrivateBus {
public:
    static PrivateBus& get() {
        static PrivateBus bus;
        return bus;
    }
    QString address;

private:
    PrivateBus() {
        const QString config = dir_.filePath("bus.conf");
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) return;
        // Anyone may own any name and call anything: the stand-ins own the real names.
        const QString text = "<!DOCTYPE busconfig PUBLIC"
                             " '-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN'"
                             " 'http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd'>\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:path=%1</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context='default'>\n"
                             "    <allow send_destination='*' eavesdrop='true'/>\n"
                             "    <allow eavesdrop='true'/>\n"
                             "    <allow own='*'/>\n"
                             "  </policy>\n"
                             "</busconfig>\n";
        f.write(text.arg(dir_.filePath("bus")).toUtf8());
        f.close();
        daemon_.start("dbus-daemon",
                      {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"});
        if (!daemon_.waitForStarted(kWaitMs)) return;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(kWaitMs)) {
        }
        address = QString::fromUtf8(daemon_.readLine()).trimmed();
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    ~PrivateBus() {
        daemon_.terminate();
        if (!daemon_.waitForFinished(kWaitMs)) daemon_.kill();
    }
    QTemporaryDir dir_;
    QProcess daemon_;
};

} // namespace

namespace fakes {

class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QStringList calls;
    std::vector<int> readEnds; // one pipe per inhibitor handed out
    ~FakeLogind() override {
        for (int fd : readEnds)
            ::close(fd);
    }
    // Every copy of the write end closed: the pipe of call i hangs up.
    bool released(std::size_t i) const {
        pollfd p{readEnds.at(i), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        calls << QStringList{what, who, why, mode}.join('|');
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return {};
        readEnds.push_back(fds[0]);
        QDBusUnixFileDescriptor given(fds[1]); // a copy of its own
        ::close(fds[1]);
        return given;
    }
};

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList shown;

public slots:
    uint Notify(const QString& app, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int) {
        shown << app + "|" + summary + "|" + body;
        return static_cast<uint>(shown.size());
    }
};

} // namespace fakes

namespace {

using fakes::FakeLogind;
using fakes::FakeNotifications;

// A stand-in registered under its well-known name on a connection of its own.
template <typename Fake> struct Service {
    Fake fake;
    QString name;
    Service(const char* busName, const char* path, const char* connection) : name(connection) {
        QDBusConnection c = QDBusConnection::connectToBus(PrivateBus::get().address, name);
        registered = c.isConnected() && c.registerService(busName) &&
                     c.registerObject(path, &fake, QDBusConnection::ExportAllSlots);
    }
    ~Service() {
        QDBusConnection c(name);
        c.unregisterObject("/");
        QDBusConnection::disconnectFromBus(name);
    }
    bool registered = false;
};

struct Services : ::testing::Test {
    static void SetUpTestSuite() { PrivateBus::get(); }
    QTemporaryDir dir;
    QLineEdit serviceLine;
    QLabel faultLine;
    MessageLines messages{serviceLine, faultLine};
    RunProgress progress;
    MessageJournal journal{messages, progress, dir.path().toStdString() + "/"};

    void SetUp() override {
        ASSERT_FALSE(PrivateBus::get().address.isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(QDBusConnection::systemBus().isConnected());
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }
    bool noted(const char* text) const {
        for (const JournalEntry& e : journal.entries())
            if (e.kind == JournalKind::Note && e.text.find(text) != std::string::npos) return true;
        return false;
    }
};

} // namespace

TEST_F(Services, SleepIsInhibitedWhileARunOrACalibrationRunsAndReleasedAtEachStop) {
    Service<FakeLogind> logind("org.freedesktop.login1", "/org/freedesktop/login1", "logind");
    ASSERT_TRUE(logind.registered);
    SleepInhibitor inhibitor(progress, journal); // on the system bus, the private one here
    FakeLogind& l = logind.fake;

    emit progress.runStarted("air.mid", 0, 1, 0, 107);
    ASSERT_TRUE(QTest::qWaitFor([&] { return inhibitor.tenu(); }, kWaitMs));
    EXPECT_EQ(l.calls, QStringList{"sleep|Grivo|Perforation en cours|block"});
    EXPECT_FALSE(l.released(0)); // held here

    emit progress.runPaused(true, "Défaut poinçon"); // a fault stop
    EXPECT_FALSE(inhibitor.tenu());
    EXPECT_TRUE(QTest::qWaitFor([&] { return l.released(0); }, kWaitMs));

    emit progress.runResumed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return inhibitor.tenu(); }, kWaitMs));
    EXPECT_EQ(l.calls.size(), 2);
    emit progress.runEnded(true, "Perforation terminée");
    EXPECT_TRUE(QTest::qWaitFor([&] { return l.released(1); }, kWaitMs));

    emit progress.manualOperation(true); // a calibration
    ASSERT_TRUE(QTest::qWaitFor([&] { return inhibitor.tenu(); }, kWaitMs));
    EXPECT_EQ(l.calls.back(), "sleep|Grivo|Calibration en cours|block");
    emit progress.manualOperation(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return l.released(2); }, kWaitMs));
    EXPECT_FALSE(noted("veille"));
}

TEST_F(Services, AReleaseBeforeLogindAnsweredLetsTheDescriptorGoOnArrival) {
    Service<FakeLogind> logind("org.freedesktop.login1", "/org/freedesktop/login1", "logind2");
    ASSERT_TRUE(logind.registered);
    SleepInhibitor inhibitor(progress, journal);
    QSignalSpy answered(&inhibitor, &SleepInhibitor::reponse);
    emit progress.runStarted("air.mid", 0, 1, 0, 107);
    emit progress.runPaused(false, QString()); // before the reply
    ASSERT_TRUE(answered.wait(kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return logind.fake.released(0); }, kWaitMs));
    EXPECT_FALSE(inhibitor.tenu());
}

TEST_F(Services, WithoutLogindANoteInTheJournalAndNothingElse) {
    SleepInhibitor inhibitor(progress, journal);
    serviceLine.setText("Perforation en cours");
    emit progress.runStarted("air.mid", 0, 1, 0, 107);
    ASSERT_TRUE(QTest::qWaitFor([&] { return noted("Mise en veille non bloquée"); }, kWaitMs));
    EXPECT_FALSE(inhibitor.tenu());
    EXPECT_EQ(serviceLine.text(), "Perforation en cours");
    EXPECT_TRUE(faultLine.text().isEmpty());
    // The run goes on: a pause and a resume ask again, quietly failing again.
    emit progress.runPaused(false, QString());
    emit progress.runResumed();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            int n = 0;
            for (const JournalEntry& e : journal.entries())
                n += e.kind == JournalKind::Note;
            return n == 2;
        },
        kWaitMs));
}

TEST_F(Services, NotificationsAtTheEndOfARunAndAtAFaultStop) {
    Service<FakeNotifications> service("org.freedesktop.Notifications",
                                       "/org/freedesktop/Notifications", "notifications");
    ASSERT_TRUE(service.registered);
    DesktopNotifier notifier(progress); // on the session bus, the private one here
    QSignalSpy done(&notifier, &DesktopNotifier::notifie);
    emit progress.runStarted("/livres/air.mid", 0, 1, 0, 107);
    emit progress.runPaused(false, QString()); // the operator's pause: nothing
    emit progress.runPaused(true, "Défaut poinçon");
    emit progress.runEnded(true, "Perforation terminée");
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 2; }, kWaitMs));
    EXPECT_EQ(service.fake.shown,
              (QStringList{"Grivo|Perforation arrêtée sur défaut|Défaut poinçon",
                           "Grivo|Perforation terminée|air.mid : Perforation terminée"}));
    EXPECT_EQ(done.at(0).at(1).toString(), "service");
}

TEST_F(Services, WithoutANotificationServiceNothingFailsAndNothingIsShown) {
    DesktopNotifier notifier(progress);
    QSignalSpy done(&notifier, &DesktopNotifier::notifie);
    emit progress.runEnded(true, "Perforation terminée");
    ASSERT_TRUE(done.wait(kWaitMs));
    // No tray on the offscreen platform either: nothing at all, silently.
    EXPECT_EQ(done.at(0).at(1).toString(), QString());
    EXPECT_TRUE(journal.entries().empty());
}

#include "test_desktop_services.moc"
