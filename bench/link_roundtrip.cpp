// Round trips through MachineLink against grivo-sim: host turnaround and CPU cost of the reply
// waits, with the link's blocking event wait and, for comparison, a wait of this program that
// spins on processEvents().
//
// (a) 2,000 exchanges answered at once: turnaround from the reply bytes read from the line to
//     the next frame written (median, p99) and process CPU per exchange.
// (b) 200 exchanges answered after 20 ms each: process CPU seconds per wall second.
//
// The reply times are taken by a line of this program around the serial line (TimedLine).

#include "app/wait.h"
#include "link/machine_link.h"
#include "link/serial_line.h"
#include "link/sim_process.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The serial line, noting when the last bytes were read from it.
class TimedLine : public grivo::ByteLine {
public:
    explicit TimedLine(const QString& portsFolder) : inner_(portsFolder) {
        connect(&inner_, &ByteLine::received, this, [this](const QByteArray& bytes) {
            lastReceived = Clock::now();
            emit received(bytes);
        });
        connect(&inner_, &ByteLine::lost, this, &ByteLine::lost);
    }
    QString devicePath(int n) const override { return inner_.devicePath(n); }
    OpenResult open(int n) override { return inner_.open(n); }
    void close() override { inner_.close(); }
    bool isOpen() const override { return inner_.isOpen(); }
    bool write(const QByteArray& bytes) override { return inner_.write(bytes); }
    void applyLineSettings() override { inner_.applyLineSettings(); }
    void setDataTerminalReady(bool on) override { inner_.setDataTerminalReady(on); }
    void setRequestToSend(bool on) override { inner_.setRequestToSend(on); }

    Clock::time_point lastReceived{};

private:
    grivo::SerialLine inner_;
};

struct Bench {
    grivo::MachineLink* link;
    TimedLine* line;
    bool spin;
};

// Sends one X move of `steps` steps, alternating the direction, and waits for its reply;
// `written` gets the time the frame was written.
bool move_and_wait(const Bench& b, int i, int steps, Clock::time_point& written) {
    constexpr unsigned replies = grivo::ReplyA | grivo::ReplyB;
    b.link->envoi_trame(i % 2 ? "Mx" : "MX", steps);
    written = Clock::now();
    b.link->effacement_reponses(replies);
    if (!b.spin) return b.link->attente_reponse(replies);
    while (!b.link->state().any(replies) && b.link->isOpen())
        QCoreApplication::processEvents();
    return b.link->state().any(replies);
}

bool run_immediate(const Bench& b, const char* waitName) {
    constexpr int exchanges = 2000;
    std::vector<double> turnaround;
    turnaround.reserve(exchanges);
    const double cpu0 = cpu_seconds();
    for (int i = 0; i < exchanges; ++i) {
        const Clock::time_point received = b.line->lastReceived;
        Clock::time_point written;
        if (!move_and_wait(b, i, 1, written)) return false;
        if (i > 0) turnaround.push_back(ms_between(received, written));
    }
    const double cpu = cpu_seconds() - cpu0;
    std::sort(turnaround.begin(), turnaround.end());
    const double median = turnaround[turnaround.size() / 2];
    const double p99 = turnaround[turnaround.size() * 99 / 100];
    std::printf("link_roundtrip (a) %s: %d exchanges, turnaround median %.3f ms p99 %.3f ms, "
                "CPU %.0f us/exchange\n",
                waitName, exchanges, median, p99, cpu * 1e6 / exchanges);
    return true;
}

bool run_delayed(const Bench& b, const char* waitName) {
    constexpr int exchanges = 200;
    constexpr int steps = 1000; // at 20 us a step: 20 ms a move
    const double cpu0 = cpu_seconds();
    const Clock::time_point wall0 = Clock::now();
    Clock::time_point written;
    for (int i = 0; i < exchanges; ++i)
        if (!move_and_wait(b, i, steps, written)) return false;
    const double wall = ms_between(wall0, Clock::now()) / 1000.0;
    const double cpu = cpu_seconds() - cpu0;
    std::printf("link_roundtrip (b) %s: %d exchanges of %.0f ms, CPU/wall %.3f\n", waitName,
                exchanges, wall * 1000.0 / exchanges, cpu / wall);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;

    grivo::SimulatorProcess instant;
    grivo::SimulatorProcess timed;
    grivo::SimulatorLaunch launch;
    launch.program = QStringLiteral(GRIVO_SIM_PATH);
    launch.portsFolder = folder.path();
    launch.forwardErrors = true;
    launch.options = {"--vitesse", "0"};
    const bool instantUp = instant.start(launch);
    launch.port = 2;
    launch.options = {"--vitesse", "1"};
    if (!instantUp || !timed.start(launch)) {
        std::fprintf(stderr, "link_roundtrip: %s%s\n", qPrintable(instant.error()),
                     qPrintable(timed.error()));
        return 1;
    }

    auto lineA = std::make_unique<TimedLine>(folder.path());
    auto lineB = std::make_unique<TimedLine>(folder.path());
    Bench a{nullptr, lineA.get(), false};
    Bench b{nullptr, lineB.get(), false};
    grivo::MachineLink linkA(std::move(lineA));
    grivo::MachineLink linkB(std::move(lineB));
    a.link = &linkA;
    b.link = &linkB;
    linkA.setPortNumber(1);
    linkB.setPortNumber(2);
    if (!linkA.open() || !linkB.open()) {
        std::fprintf(stderr, "link_roundtrip: %s %s\n", qPrintable(linkA.lastError()),
                     qPrintable(linkB.lastError()));
        return 1;
    }
    linkB.envoi_trame("PX", 20);
    grivo::attente_ms(10);

    bool ok = true;
    for (bool spin : {false, true}) {
        const char* name = spin ? "spin wait" : "event wait";
        a.spin = b.spin = spin;
        ok = ok && run_immediate(a, name) && run_delayed(b, name);
    }
    linkA.close();
    linkB.close();
    if (!ok) std::fprintf(stderr, "link_roundtrip: the line was lost\n");
    return ok ? 0 : 1;
}
