// A 1,000-hole book punched by the window against grivo-sim answering at once, over a real
// pseudo-terminal: wall time of the run over what it cannot go below (the waits the run must
// make, plus the time its frames would take on the 57,600-baud line), and process CPU over wall
// time (the waits block in the event loop: no core burnt while the machine works).
//
// The mandated waits are counted from the frames sent: 250 ms after "AG", 25 ms after "ZG" and
// after every X or Y move, 500 ms after each readiness query, 25 + 200 ms after the origin
// search. A frame of n bytes takes n x 10 bits on the line.

#include "app/run_progress.h"
#include "config/parameter_fields.h"
#include "config/parameter_file.h"
#include "config/set_file.h"
#include "link/machine_link.h"
#include "link/sim_process.h"
#include "run/punching_run.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"
#include "score/smf_builder.h"
#include "window/exit_sequence.h"
#include "window/form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <fstream>

namespace {

using SteadyClock = std::chrono::steady_clock;

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// 500 chords of two notes, 150 ms apart: 1,000 single holes, the head sweeping back and forth.
std::string book_file() {
    const int pitches[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 48, 50, 53, 55, 57};
    grivo::score::SmfBuilder b(0, 500); // one tick a millisecond
    std::uint32_t wait = 200;
    for (int i = 0; i < 500; ++i) {
        const int a = pitches[i % 15], c = pitches[(i + 5) % 15];
        b.noteOn(wait, 1, a, 100).noteOn(0, 1, c, 100);
        b.noteOff(30, 1, a).noteOff(0, 1, c);
        wait = 120;
    }
    b.endOfTrack();
    return b.bytes();
}

// What the run must wait after a frame, in milliseconds.
double mandated_ms(const QByteArray& frame) {
    const QByteArray code = frame.left(2);
    if (code == "AG") return 250;
    if (code == "ON") return 500;
    if (code == "OR" || code == "oR") return 25 + 200;
    if (code == "ZG" || code == "MY" || code.toUpper() == "MX") return 25;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir folder;
    const QString ports = QDir(folder.path()).filePath("ports");
    QDir().mkpath(ports);

    grivo::SimulatorProcess sim;
    grivo::SimulatorLaunch launch;
    launch.program = QStringLiteral(GRIVO_SIM_PATH);
    launch.portsFolder = ports;
    launch.port = 7;
    launch.options = {"--vitesse", "0"};
    launch.forwardErrors = true;
    if (!sim.start(launch)) {
        std::fprintf(stderr, "run_book: %s\n", qPrintable(sim.error()));
        return 1;
    }

    const std::string set = grivo::config::write_set(
        [](const std::string& field) {
            return field == "AdressePort" ? std::string("7")
                                          : grivo::config::default_field_text(field);
        },
        0);
    std::ofstream(QDir(folder.path()).filePath("Orgue.set").toStdString(), std::ios::binary) << set;
    const std::string midi = QDir(folder.path()).filePath("livre.mid").toStdString();
    std::ofstream(midi, std::ios::binary) << book_file();

    grivo::Platform platform;
    platform.portsFolder = ports;
    grivo::Form1 window(folder.path().toStdString(), std::move(platform));
    window.exitSequence->terminator = [] {};
    window.parameterFile->loadFile(QDir(folder.path()).filePath("Orgue.set").toStdString());
    window.scoreImport->ouvre_fichier(midi);
    if (!window.SComm1->isOpen() || !window.Frame3->Command11->isEnabled()) {
        std::fprintf(stderr, "run_book: the book is not ready: %s\n",
                     qPrintable(window.Frame3->Label_defautP->text()));
        return 1;
    }

    double mandated = 0, wire = 0;
    int frames = 0, holes = 0;
    QObject::connect(window.SComm1, &grivo::MachineLink::frameSent, &window,
                     [&](const QByteArray& bytes) {
                         ++frames;
                         mandated += mandated_ms(bytes);
                         wire += bytes.size() * 10.0 / 57600.0 * 1000.0;
                     });
    QObject::connect(window.progress, &grivo::RunProgress::holePunched, &window, [&] { ++holes; });
    bool completed = false;
    QObject::connect(window.progress, &grivo::RunProgress::runEnded, &window,
                     [&](bool done) { completed = done; });

    const double cpu0 = cpu_seconds();
    const SteadyClock::time_point t0 = SteadyClock::now();
    window.punchingRun->Command11_Click();
    const double wall = std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
    const double cpu = (cpu_seconds() - cpu0) * 1000;
    if (!completed || holes != 1000) {
        std::fprintf(stderr, "run_book: the run did not punch the book (%d holes): %s\n", holes,
                     qPrintable(window.Frame3->Label_defautP->text()));
        return 1;
    }
    std::printf("run_book: %d holes, %d frames, wall %.2f s, mandated waits %.2f s + wire time "
                "%.2f s\n",
                holes, frames, wall / 1000, mandated / 1000, wire / 1000);
    std::printf(
        "run_book: wall / (waits + wire) = %.3f (goal <= 1.05); wall / waits alone = %.3f\n",
        wall / (mandated + wire), wall / mandated);
    std::printf("run_book: CPU / wall = %.3f (goal <= 0.05)\n", cpu / wall);
    return 0;
}
