// The receive side under a controller that floods the line with junk (bytes that are no reply
// letter), while a sender waits for its replies as the run does (one bounded wait after the
// other): CPU of the program's thread over wall time, the most bytes seen waiting in the
// receive state, and how much the process's peak memory grew.
//
// (a) the line's full rate: 57,600 baud is 5,760 bytes a second, written in pieces every 10 ms;
//     goal: CPU under 0.10 of a core;
// (b) a flood: 64 KiB every 50 ms (a pseudo-terminal carries more than a serial line could);
//     goal: at most 64 KiB waiting, memory bounded.
//
// The line is a pseudo-terminal offered as COM1, written by a thread of this program; CPU is
// the main thread's alone (RUSAGE_THREAD).

#include "link/machine_link.h"
#include "link/serial_line.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

using SteadyClock = std::chrono::steady_clock;

namespace {

double thread_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peak_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Junk: printable bytes other than the reply letters A, B, C and D.
std::string junk(std::size_t n) {
    static const char kBytes[] = "0123456789EFGHIJKLMNOPQRSTUVWXYZefghijklmnopqrstuvwxyz";
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = kBytes[i % (sizeof kBytes - 1)];
    return s;
}

struct Figures {
    double seconds = 0;
    double cpu = 0;
    long long written = 0;
    std::size_t most_queued = 0;
    long grown_kib = 0;
};

// `piece` bytes every `period_ms` for `seconds`, while the main thread waits for replies.
Figures flood(grivo::MachineLink& link, int master, std::size_t piece, int period_ms,
              double seconds) {
    std::atomic<bool> done{false};
    std::atomic<long long> written{0};
    const std::string bytes = junk(piece);
    std::thread writer([&] {
        auto next = SteadyClock::now();
        while (!done) {
            std::size_t at = 0;
            while (at < bytes.size() && !done) {
                const ssize_t n = ::write(master, bytes.data() + at, bytes.size() - at);
                if (n > 0) {
                    at += static_cast<std::size_t>(n);
                    written += n;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            next += std::chrono::milliseconds(period_ms);
            std::this_thread::sleep_until(next);
        }
    });

    Figures f;
    QTimer sample;
    sample.setInterval(10);
    QObject::connect(&sample, &QTimer::timeout,
                     [&] { f.most_queued = std::max(f.most_queued, link.state().queued()); });
    sample.start();
    const long kib0 = peak_kib();
    const double cpu0 = thread_cpu_seconds();
    const auto t0 = SteadyClock::now();
    while (std::chrono::duration<double>(SteadyClock::now() - t0).count() < seconds) {
        // A sender waiting for its reply, at most 200 ms, as the run's waits are bounded.
        bool expired = false;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&expired] { expired = true; });
        limit.start(200);
        link.effacement_reponses(grivo::ReplyA | grivo::ReplyB | grivo::ReplyD);
        link.attente_reponse(grivo::ReplyA | grivo::ReplyB | grivo::ReplyD, &expired);
        f.most_queued = std::max(f.most_queued, link.state().queued());
    }
    f.seconds = std::chrono::duration<double>(SteadyClock::now() - t0).count();
    f.cpu = thread_cpu_seconds() - cpu0;
    f.grown_kib = peak_kib() - kib0;
    done = true;
    writer.join();
    f.written = written;
    sample.stop();
    // What is left is read and dropped before the next measure.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    return f;
}

void print(const char* name, const Figures& f) {
    std::printf("receive_flood: %s: %lld bytes in %.1f s (%.0f B/s), CPU / wall = %.3f, most "
                "waiting %zu bytes, peak memory +%ld KiB\n",
                name, f.written, f.seconds, f.written / f.seconds, f.cpu / f.seconds, f.most_queued,
                f.grown_kib);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir ports;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        symlink(ptsname(master), (ports.path() + "/COM1").toLocal8Bit().constData()) != 0) {
        std::fprintf(stderr, "receive_flood: no pseudo-terminal\n");
        return 1;
    }
    grivo::MachineLink link(std::make_unique<grivo::SerialLine>(ports.path()));
    link.setPortNumber(1);
    if (!link.open()) {
        std::fprintf(stderr, "receive_flood: %s\n", qPrintable(link.lastError()));
        return 1;
    }
    link.configuration_port();

    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const Figures rate = flood(link, master, 58, 10, seconds);
    print("line rate (goal CPU < 0.10)", rate);
    const Figures big = flood(link, master, 64 * 1024, 50, seconds);
    print("64 KiB every 50 ms (goal at most 65536 waiting)", big);
    link.close();
    ::close(master);
    return 0;
}
