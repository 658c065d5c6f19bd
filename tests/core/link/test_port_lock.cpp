// The lock files of serial ports: where one is, the process it names, whether that process still
// holds the port; and the texts of every way an open fails.

#include "link/port_lock.h"

#include "../support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace grivo::link;

namespace {

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A process number that named a process a moment ago and names none now.
pid_t gone_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

TEST(PortLock, TheLockFileOfADeviceInTheFirstUsableFolder) {
    TempFolder t;
    const std::string none = t.file("absent");
    const std::string locks = t.file("verrous");
    ::mkdir(locks.c_str(), 0755);
    EXPECT_EQ(chemin_verrou("/dev/ttyACM0", {none, locks}), locks + "/LCK..ttyACM0");
    EXPECT_EQ(chemin_verrou("/tmp/ports/COM7", {locks}), locks + "/LCK.._tmp_ports_COM7");
    EXPECT_EQ(chemin_verrou("/dev/ttyUSB1", {none}), "");
}

TEST(PortLock, TheProcessALockNames) {
    const std::pair<std::string, std::optional<pid_t>> cases[] = {
        {"      4242\n", 4242},              // UUCP: ten characters padded with blanks
        {"4242\ngrivo\nhote\n", 4242},       // Qt's lock files
        {"      4242 minicom root\n", 4242}, // the pid, then who took it
        {"\t17", 17},
        {"", std::nullopt},
        {"grivo\n4242\n", std::nullopt},
        {"0\n", std::nullopt},
        {"-5\n", std::nullopt},
        {"42x\n", std::nullopt},
        {"99999999999\n", std::nullopt},
    };
    for (const auto& [text, pid] : cases)
        EXPECT_EQ(pid_du_verrou(text), pid) << text;
}

TEST(PortLock, AStaleLockGoesOneThatIsHeldStays) {
    TempFolder t;
    const std::string lock = t.file("LCK..ttyACM0");
    EXPECT_EQ(etat_verrou(lock, ::getpid()), Verrou::Aucun);

    write(lock, "      " + std::to_string(gone_process()) + "\n");
    EXPECT_EQ(etat_verrou(lock, ::getpid()), Verrou::Perime);
    EXPECT_TRUE(retirer_verrou_perime(lock, ::getpid()));
    EXPECT_FALSE(std::ifstream(lock).good());

    // A living process holds it: the lock stays.
    const pid_t alive = ::fork();
    if (alive == 0) {
        ::pause();
        ::_exit(0);
    }
    write(lock, std::to_string(alive) + "\nminicom\n");
    EXPECT_EQ(etat_verrou(lock, ::getpid()), Verrou::Tenu);
    EXPECT_FALSE(retirer_verrou_perime(lock, ::getpid()));
    EXPECT_TRUE(std::ifstream(lock).good());
    ::kill(alive, SIGKILL);
    ::waitpid(alive, nullptr, 0);

    // This program's own lock holds nothing against it.
    write(lock, std::to_string(::getpid()) + "\n");
    EXPECT_EQ(etat_verrou(lock, ::getpid()), Verrou::Aucun);
    write(lock, "n'importe quoi\n");
    EXPECT_EQ(etat_verrou(lock, ::getpid()), Verrou::Aucun);
}

TEST(PortLock, TextsOfTheFailures) {
    EXPECT_EQ(texte_echec_ouverture(EchecOuverture::AccesRefuse, 0, "/dev/ttyACM0"),
              "Accès refusé au port /dev/ttyACM0 : ajouter l'utilisateur au groupe dialout (sudo "
              "adduser $USER dialout) puis se reconnecter");
    EXPECT_EQ(texte_echec_ouverture(EchecOuverture::Utilise, 7, "/dev/ttyACM7"),
              "Port COM7 utilisé par un autre programme");
    EXPECT_EQ(texte_echec_ouverture(EchecOuverture::Introuvable, 3, "/dev/ttyUSB3"),
              "Port COM3 introuvable (/dev/ttyUSB3)");
    EXPECT_EQ(texte_echec_ouverture(EchecOuverture::Impossible, 3, "/dev/ttyUSB3"),
              "Ouverture du port COM3 impossible (/dev/ttyUSB3)");
}
