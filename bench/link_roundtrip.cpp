// Round trips through MachineLink against grivo-sim: host turnaround and CPU cost of the reply
// waits, with the blocking event wait and, for comparison, a wait that spins on processEvents().
//
// (a) 2,000 exchanges answered at once: turnaround from the reply bytes read by the link to the
//     next frame written (median, p99) and process CPU per exchange.
// (b) 200 exchanges answered after 20 ms each: process CPU seconds per wall second.

#include "app/wait.h"
#include "link/machine_link.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

// Starts the simulator on port `port` of `folder`; false when its link did not appear.
bool start_sim(QProcess& sim, const QString& folder, int port, const QStringList& options) {
    sim.start(QStringLiteral(GRIVO_SIM_PATH),
              QStringList{"--dossier", folder, "--port", QString::number(port)} + options);
    if (!sim.waitForStarted(20000)) return false;
    QByteArray out;
    while (!out.contains('\n') && sim.waitForReadyRead(20000))
        out += sim.readAllStandardOutput();
    const QString link = QDir(folder).absoluteFilePath(QStringLiteral("COM%1").arg(port));
    grivo::attendre_que(
        [&] { return QFileInfo::exists(link) || sim.state() != QProcess::Running; });
    return QFileInfo::exists(link);
}

void stop_sim(QProcess& sim) {
    sim.terminate();
    if (!sim.waitForFinished(20000)) sim.kill();
    sim.waitForFinished(20000);
}

// Sends one X move of `steps` steps, alternating the direction, and waits for its reply;
// `written` gets the time the frame was written.
bool move_and_wait(grivo::MachineLink& link, int i, int steps, Clock::time_point& written) {
    link.envoi_trame(i % 2 ? "Mx" : "MX", steps);
    written = Clock::now();
    link.effacement_reponses(grivo::ReplyA | grivo::ReplyB);
    return link.attente_reponse(grivo::ReplyA | grivo::ReplyB);
}

bool run_immediate(grivo::MachineLink& link, const char* waitName) {
    constexpr int exchanges = 2000;
    std::vector<double> turnaround;
    turnaround.reserve(exchanges);
    const double cpu0 = cpu_seconds();
    for (int i = 0; i < exchanges; ++i) {
        const Clock::time_point received = link.lastBytesReceivedAt();
        Clock::time_point written;
        if (!move_and_wait(link, i, 1, written)) return false;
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

bool run_delayed(grivo::MachineLink& link, const char* waitName) {
    constexpr int exchanges = 200;
    constexpr int steps = 1000; // at 20 us a step: 20 ms a move
    const double cpu0 = cpu_seconds();
    const Clock::time_point wall0 = Clock::now();
    Clock::time_point written;
    for (int i = 0; i < exchanges; ++i)
        if (!move_and_wait(link, i, steps, written)) return false;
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
    qputenv("GRIVO_PORTS", folder.path().toUtf8());

    QProcess instant;
    QProcess timed;
    if (!start_sim(instant, folder.path(), 1, {"--vitesse", "0"}) ||
        !start_sim(timed, folder.path(), 2, {"--vitesse", "1"})) {
        std::fprintf(stderr, "link_roundtrip: grivo-sim did not start (%s)\n", GRIVO_SIM_PATH);
        return 1;
    }

    grivo::MachineLink a;
    grivo::MachineLink b;
    a.setPortNumber(1);
    b.setPortNumber(2);
    if (!a.open() || !b.open()) {
        std::fprintf(stderr, "link_roundtrip: %s %s\n", qPrintable(a.lastError()),
                     qPrintable(b.lastError()));
        return 1;
    }
    b.envoi_trame("PX", 20);
    grivo::attente_ms(10);

    bool ok = true;
    for (bool spin : {false, true}) {
        const char* name = spin ? "spin wait" : "event wait";
        a.setSpinWaitForBench(spin);
        b.setSpinWaitForBench(spin);
        ok = ok && run_immediate(a, name) && run_delayed(b, name);
    }
    a.close();
    b.close();
    stop_sim(instant);
    stop_sim(timed);
    if (!ok) std::fprintf(stderr, "link_roundtrip: the line was lost\n");
    return ok ? 0 : 1;
}
