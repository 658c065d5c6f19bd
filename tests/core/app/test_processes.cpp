// The process terminator on real processes of its own: copies of a harmless program under a
// name no other program has, one of them holding a pseudo-terminal open as a program driving a
// machine holds its port. The terminator ends the other one and spares it.
#include "app/processes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A child running `program` with "30" (seconds), with `slave` open as its descriptor 3 when
// given; -1 when it could not be started.
pid_t start(const std::string& program, const char* slave) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (slave) {
        const int fd = open(slave, O_RDWR | O_NOCTTY);
        if (fd < 0 || dup2(fd, 3) < 0) _exit(127);
    }
    execl(program.c_str(), program.c_str(), "30", static_cast<char*>(nullptr));
    _exit(127);
}

// True once `pid` has ended (reaped), within `ms` milliseconds.
bool ends(pid_t pid, int ms = 5000) {
    for (int i = 0; i < ms / 10; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Until `pid` runs the program named `name` (the exec is done), within a few seconds.
bool runs(pid_t pid, const std::string& name) {
    for (int i = 0; i < 500; ++i) {
        for (pid_t p : grivo::processes_named(name))
            if (p == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST(Processes, TheTerminatorSparesAProgramThatHoldsASerialPort) {
    const char* sleep_program = "/bin/sleep";
    if (!fs::exists(sleep_program)) GTEST_SKIP() << "no /bin/sleep";
    char tmpl[] = "/tmp/grivo-processes-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path folder(tmpl);
    const std::string name = "grivoessai" + std::to_string(getpid());
    const std::string program = (folder / name).string();
    fs::copy_file(sleep_program, program);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);

    const pid_t plain = start(program, nullptr);
    const pid_t holder = start(program, slave.c_str());
    ASSERT_GT(plain, 0);
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(runs(plain, name));
    ASSERT_TRUE(runs(holder, name));
    EXPECT_FALSE(grivo::holds_serial_port(plain));
    EXPECT_TRUE(grivo::holds_serial_port(holder));

    grivo::arret_processus(name);
    EXPECT_TRUE(ends(plain)) << "the other copy is ended as before";
    // Both signals, had there been two, went before the first one's end.
    EXPECT_FALSE(ends(holder, 500)) << "a copy that drives a machine is left running";

    kill(holder, SIGKILL); // by its process id
    EXPECT_TRUE(ends(holder));
    close(master);
    fs::remove_all(folder);
}
