#include "desktop_session.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace grivo::test {

namespace {
constexpr int kLimitMs = 20000;

// Runs `argv` as a child whose stdin is /dev/null; `keep` stays open in the child.
pid_t spawn(const std::vector<std::string>& args, int keep = -1) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setpgid(0, 0); // its own group: ending it never reaches the test
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keep) ::close(fd);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// Reads what arrives on `fd` up to a line end, the end of the pipe or the limit.
std::string read_line(int fd) {
    std::string out;
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, kLimitMs) > 0) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0 || c == '\n') break;
        out += c;
    }
    return out;
}

void end(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}
} // namespace

DesktopSession::DesktopSession() {
    // The server tells its display number on a pipe once it accepts clients.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        error_ = "pipe";
        return;
    }
    server_ = spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                     "1280x1024x24", "-nolisten", "tcp"},
                    pipeFds[1]);
    ::close(pipeFds[1]);
    const std::string number = read_line(pipeFds[0]);
    ::close(pipeFds[0]);
    if (number.empty()) {
        error_ = "Xvfb ne démarre pas (paquet xvfb installé ?)";
        return;
    }
    display_ = QString(":%1").arg(QString::fromStdString(number));
    qputenv("DISPLAY", display_.toUtf8());

    // The window manager runs its start-up command once it manages the screen: that command
    // writes into a FIFO the test waits on.
    QTemporaryDir made;
    made.setAutoRemove(false); // removed with the session
    if (!made.isValid()) {
        error_ = "dossier temporaire";
        return;
    }
    folder_ = made.path();
    const std::string fifo = (folder_ + "/pret").toStdString();
    if (::mkfifo(fifo.c_str(), 0600) != 0) {
        error_ = "mkfifo";
        return;
    }
    const int ready = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    manager_ = spawn({"openbox", "--sm-disable", "--startup", "sh -c 'echo pret > " + fifo + "'"});
    const std::string word = ready >= 0 ? read_line(ready) : std::string();
    if (ready >= 0) ::close(ready);
    if (word != "pret") error_ = "openbox ne démarre pas (paquet openbox installé ?)";
}

DesktopSession::~DesktopSession() {
    end(manager_);
    end(server_);
    if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
}

} // namespace grivo::test
