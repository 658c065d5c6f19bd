// Opening the serial port of grivo-sim (a real pseudo-terminal) as a machine's: the lock file a
// program that is gone left behind is removed and the port opened; a port a living program
// holds is told as "Port COMn utilisé par un autre programme" at the load of the parameter file
// and when "Perforer" finds no machine, never as "machine non connectée"; a device the user may
// not open names the fix.

#include "window_with_sim.h"

#include "book_plan.h"
#include "link/port_lock.h"
#include "window_with_machine.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr int kPort = 7;

// The lock file of the simulator's port, where the serial port library looks for it.
std::string lock_of(WindowWithSim& w) {
    return link::chemin_verrou(QFile::encodeName(w.sim.portLink()).toStdString());
}

// Removes the lock file at the end of the test, whatever it left there.
struct LockFile {
    std::string path;
    ~LockFile() { ::unlink(path.c_str()); }
    void write(pid_t pid) { std::ofstream(path) << "      " << pid << "\n"; }
    bool exists() const { return ::access(path.c_str(), F_OK) == 0; }
};

} // namespace

TEST(PortOpen, TheLockOfAProgramThatIsGoneIsRemovedAndThePortOpened) {
    WindowWithSim w;
    ASSERT_TRUE(w.start(kPort)) << w.sim.error().toStdString();
    LockFile lock{lock_of(w)};
    ASSERT_FALSE(lock.path.empty()) << "no lock folder on this machine";
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    lock.write(gone);

    ASSERT_TRUE(w.f->SComm1->setPortNumber(kPort));
    EXPECT_TRUE(w.f->SComm1->open()) << w.f->SComm1->lastError().toStdString();
    EXPECT_EQ(w.f->SComm1->echecOuverture(), "");
    w.f->SComm1->close();
    EXPECT_FALSE(lock.exists()) << "the stale lock went, and the port's own with its close";
}

TEST(PortOpen, APortALivingProgramHoldsIsToldSo) {
    WindowWithSim w;
    ASSERT_TRUE(w.start(kPort)) << w.sim.error().toStdString();
    LockFile lock{lock_of(w)};
    ASSERT_FALSE(lock.path.empty());
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::pause();
        ::_exit(0);
    }
    lock.write(holder);

    const QString set = QDir(w.programFolder.path()).filePath("Orgue.set");
    ASSERT_TRUE(write_file(set, set_file_bytes(run_set(kPort))));
    ASSERT_TRUE(click_file(*w.f, "Orgue.set"));
    const QString held = QStringLiteral("Port COM7 utilisé par un autre programme");
    EXPECT_FALSE(w.f->SComm1->isOpen());
    EXPECT_EQ(w.f->SComm1->lastError(), held);
    EXPECT_EQ(w.f->Frame3->Label_defautP->text(), held);
    EXPECT_TRUE(lock.exists()) << "another program's lock stays";
    EXPECT_TRUE(w.sim.frames().isEmpty()) << "nothing reached the port";

    ASSERT_TRUE(w.openTune(tune_file(short_tune())));
    w.f->Frame3->Command11->click();
    EXPECT_EQ(w.f->Frame3->Label_defautP->text(), "Perforation impossible : " + held);

    // The other program leaves: its lock is stale, the port opens.
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ASSERT_TRUE(click_file(*w.f, "Orgue.set"));
    EXPECT_TRUE(w.waitFor([&] { return w.connected(); }));
}

TEST(PortOpen, ADeviceTheUserMayNotOpenNamesTheFix) {
    if (::geteuid() == 0) GTEST_SKIP() << "root opens every device: no refusal to see";
    WindowWithSim w;
    ASSERT_TRUE(w.start(kPort)) << w.sim.error().toStdString();
    const QByteArray device = QFile::symLinkTarget(w.sim.portLink()).toLocal8Bit();
    ASSERT_EQ(::chmod(device.constData(), 0), 0);
    ASSERT_TRUE(w.f->SComm1->setPortNumber(kPort));
    EXPECT_FALSE(w.f->SComm1->open());
    EXPECT_EQ(w.f->SComm1->echecOuverture().toStdString(),
              "Accès refusé au port " + QFile::encodeName(w.sim.portLink()).toStdString() +
                  " : ajouter l'utilisateur au groupe dialout (sudo adduser $USER dialout) puis "
                  "se reconnecter");
    ::chmod(device.constData(), 0600);
}
