/*
 * Carries the bytes between the simulator and its host over a pseudo-terminal and publishes the
 * slave device as a COM link. The line is opened first, since the link needs its slave path; then
 * waits on the master alternate with reads and writes. Opening and linking report failure as false
 * with a text built from errno, while reading and writing report none.
 */
#include "pty_line.h"
#include <poll.h>
#include <sys/signalfd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace grivo::sim {

namespace {

// Reads errno at the moment of the call, so it must directly follow the call that failed.
std::string system_error(const std::string& what) {
    return what + " : " + std::strerror(errno);
}

// Starts from the current settings and changes only what is needed. CLOCAL ignores modem lines and
// CREAD enables reception.
bool make_raw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    cfsetispeed(&t, B57600);
    cfsetospeed(&t, B57600);
    t.c_cflag |= CLOCAL | CREAD;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

} // namespace

// Call it on a closed line, as the descriptors are overwritten. After a failure those already
// opened stay in the members until close() or the destructor releases them.
bool PtyLine::open(std::string& error, Slave slave) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) {
        error = system_error("posix_openpt");
        return false;
    }
    // The slave cannot be opened before it is unlocked, so this comes ahead of ptsname and open.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error = system_error("grantpt/unlockpt");
        return false;
    }
    // ptsname may return a static buffer that a later call overwrites, hence the copy into
    // slave_path_.
    const char* name = ptsname(master_);
    if (!name) {
        error = system_error("ptsname");
        return false;
    }
    slave_path_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) {
        error = system_error("ouverture de " + slave_path_);
        return false;
    }
    if (!make_raw(slave_)) {
        error = system_error("mode brut de " + slave_path_);
        return false;
    }
    const int flags = fcntl(master_, F_GETFL);
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = system_error("O_NONBLOCK");
        return false;
    }
    if (slave == Slave::Left) {
        ::close(slave_);
        slave_ = -1;
    }
    return true;
}

bool PtyLine::host_open() const {
    // The master hangs up while no descriptor of the slave side is open.
    pollfd p{master_, 0, 0};
    // POLLHUP is reported even with no events requested, and the zero timeout makes this an
    // instant look. While slave_ is held, the answer stays true.
    return ::poll(&p, 1, 0) >= 0 && !(p.revents & POLLHUP);
}

// On a pseudo-terminal's master the terminal settings are the slave's: the host's.
bool PtyLine::host_raw() const {
    termios t{};
    if (tcgetattr(master_, &t) != 0) return false;
    return !(t.c_lflag & (ECHO | ICANON));
}

unsigned PtyLine::host_baud() const {
    termios t{};
    if (tcgetattr(master_, &t) != 0) return 57600;
    static const struct {
        speed_t code;
        unsigned baud;
    } speeds[] = {{B50, 50},         {B75, 75},         {B110, 110},        {B134, 134},
                  {B150, 150},       {B200, 200},       {B300, 300},        {B600, 600},
                  {B1200, 1200},     {B1800, 1800},     {B2400, 2400},      {B4800, 4800},
                  {B9600, 9600},     {B19200, 19200},   {B38400, 38400},    {B57600, 57600},
                  {B115200, 115200}, {B230400, 230400}, {B460800, 460800},  {B500000, 500000},
                  {B576000, 576000}, {B921600, 921600}, {B1000000, 1000000}};
    // A speed_t is a code, not necessarily the number of bauds, so it is looked up in the table.
    const speed_t code = cfgetospeed(&t);
    for (const auto& s : speeds)
        if (s.code == code) return s.baud;
    return 57600;
}

void PtyLine::close() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    // The -1 values make a second call, such as the destructor's, do nothing.
    master_ = slave_ = -1;
}

std::string PtyLine::read_available() {
    char buffer[4096];
    // Takes at most 4096 bytes; any more stay queued and make the next poll return at once. An
    // error or nothing to read both give an empty string.
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

void PtyLine::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // A write may be partial: if 6 of 10 bytes go, the loop retries with the last 4, and drops
        // them if the line is now full.
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // line full or gone: the rest is dropped
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool PortLink::create(const std::string& folder, int n, const std::string& target,
                      std::string& error) {
    const std::string path = folder + "/COM" + std::to_string(n);
    struct stat st {};
    // lstat looks at the link itself, so a stale link whose device is gone is still recognised and
    // replaced.
    if (lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = path + " existe et n'est pas un lien";
        return false;
    }
    // A link made aside and renamed over the name: users never see a half-made one.
    const std::string temporary =
        folder + "/.COM" + std::to_string(n) + "." + std::to_string(getpid()) + ".tmp";
    ::unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0) {
        error = system_error("lien " + temporary);
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        // The text is made before unlink, which could change errno.
        error = system_error("lien " + path);
        ::unlink(temporary.c_str());
        return false;
    }
    // Set only on success, so remove() after a failed create leaves the folder alone.
    path_ = path;
    target_ = target;
    return true;
}

void PortLink::remove() {
    if (path_.empty()) return;
    char buffer[4096];
    // readlink adds no final zero; the string is built from the length it returns.
    const ssize_t n = readlink(path_.c_str(), buffer, sizeof buffer - 1);
    if (n >= 0 && std::string(buffer, static_cast<std::size_t>(n)) == target_)
        ::unlink(path_.c_str());
    path_.clear();
}

// 1,500,000,000 ns becomes 1 s and 500,000,000 ns. `ns` must not be negative, as ppoll refuses a
// negative field.
timespec timespec_of_ns(long long ns) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    t.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return t;
}

LineWait wait_line_or_stop(int line_fd, int stop_fd, const timespec* limit, std::string& why) {
    pollfd fds[2] = {{line_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (ppoll(fds, 2, limit, nullptr) < 0) {
        if (errno == EINTR) return LineWait::Quiet;
        why = std::string("poll : ") + std::strerror(errno);
        return LineWait::Failed;
    }
    // Tested before the line, so a stop wins over bytes that arrived together with it. Reading the
    // signalfd consumes the signal.
    if (fds[1].revents & POLLIN) {
        signalfd_siginfo info;
        [[maybe_unused]] const ssize_t n = read(stop_fd, &info, sizeof info);
        return LineWait::Stop;
    }
    // Comes before the error test, so bytes still waiting are read first.
    if (fds[0].revents & POLLIN) return LineWait::Bytes;
    // A hang-up alone is not a failure and ends as Quiet.
    if (fds[0].revents & (POLLERR | POLLNVAL)) {
        why = "le pseudo-terminal ne répond plus";
        return LineWait::Failed;
    }
    return LineWait::Quiet;
}

} // namespace grivo::sim
