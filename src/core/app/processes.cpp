/*
 * Finds the current user's processes by executable name through /proc and sends them SIGTERM.
 * processes_named does the search with exe_name, and holds_serial_port inspects the open
 * descriptors of one process. The two terminating functions combine them, sparing other processes
 * that drive a serial device. Each call scans /proc afresh, and processes may appear or vanish
 * meanwhile, so entries that can no longer be read are skipped.
 */
#include "app/processes.h"

#include "app/numbers.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace grivo {

namespace {
std::string exe_name(pid_t pid) {
    char buf[4096];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n > 0) {
        // readlink writes no terminating zero, so the length it returns sets the end of the text.
        std::string p(buf, static_cast<std::size_t>(n));
        // Linux adds this suffix to the link when the executable was removed or replaced while
        // running; without it the process is still found by its name.
        const std::string deleted = " (deleted)";
        if (p.size() > deleted.size() &&
            p.compare(p.size() - deleted.size(), deleted.size(), deleted) == 0)
            p.erase(p.size() - deleted.size());
        auto slash = p.rfind('/');
        return slash == std::string::npos ? p : p.substr(slash + 1);
    }
    // Used when the exe link cannot be read. The kernel cuts this name to 15 characters, so a
    // longer name cannot match here.
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}
} // namespace

std::vector<pid_t> processes_named(const std::string& name) {
    std::vector<pid_t> found;
    const pid_t self = getpid();
    const uid_t uid = getuid();
    bool selfMatches = false;
    DIR* d = opendir("/proc");
    if (!d) return found;
    while (dirent* e = readdir(d)) {
        long long pid = 0;
        // Keeps the numeric entries only; nine digits at most always fit in pid_t.
        if (!digits_only(e->d_name, pid, 9) || pid <= 0) continue;
        struct stat st {};
        std::string dir = std::string("/proc/") + e->d_name;
        if (stat(dir.c_str(), &st) != 0 || st.st_uid != uid) continue;
        if (exe_name(static_cast<pid_t>(pid)) != name) continue;
        if (pid == self)
            selfMatches = true;
        else
            found.push_back(static_cast<pid_t>(pid));
    }
    closedir(d);
    // Added after the loop so that a caller signalling in list order reaches itself last.
    if (selfMatches) found.push_back(self);
    return found;
}

bool holds_serial_port(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(folder.c_str());
    // A folder that cannot be opened, for instance because the process has ended, counts as
    // holding no port.
    if (!d) return false;
    bool holds = false;
    while (dirent* e = readdir(d)) {
        long long fd = 0;
        if (!digits_only(e->d_name, fd, 9) || fd <= 2) continue;
        char buf[4096];
        const std::string link = folder + "/" + e->d_name;
        const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
        if (n <= 0) continue;
        const std::string target(buf, static_cast<std::size_t>(n));
        for (const char* prefix :
             {"/dev/ttyACM", "/dev/ttyUSB", "/dev/ttyS", "/dev/ttyAMA", "/dev/pts/"})
            if (target.rfind(prefix, 0) == 0) holds = true;
        if (holds) break;
    }
    closedir(d);
    return holds;
}

void arret_autres_processus(const std::string& name) {
    const pid_t self = getpid();
    // The signal is sent without waiting, so the processes may still be running on return.
    for (pid_t pid : processes_named(name))
        if (pid != self && !holds_serial_port(pid)) kill(pid, SIGTERM);
}

void arret_processus(const std::string& name) {
    arret_autres_processus(name);
    const std::vector<pid_t> self = processes_named(name);
    // The calling process can only be the last element, so testing back() is enough. Its own
    // serial port does not exempt it.
    if (!self.empty() && self.back() == getpid()) kill(getpid(), SIGTERM);
}

} // namespace grivo
