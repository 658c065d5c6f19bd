// The machine time of a book of about 300 holes on the simulated board (grivo-avr: the compiled
// firmware on a simulated ATmega328P, in real time, its motors stalling as a real one's),
// punched by the window's own run ("Perforer"), once in the wire protocol of the catalogue
// (each reply awaited, the mandated pauses) and once with "Mode rapide" chosen in the
// instrument's side file (ramps up to three times the start speeds, the commands streamed
// ahead), each on a fresh board with the same settings. Prints both times and their ratio, and
// checks that the two physical books are the same hole for hole and that no step was lost (no
// "D", and an origin search after the book finds the head where the firmware believes it).
//
// The board's motors start at 134 full steps a second: the design speeds ("Vitesse X" 5,000 µs
// a half step, "Vitesse Y" 7,500 µs a step) are what they start at, three times them only along
// a ramp. The ramps accelerate at three quarters of what the motors hold.

#include "app/run_progress.h"
#include "app/wait.h"
#include "config/axis_settings_panels.h"
#include "config/parameter_fields.h"
#include "config/parameter_file.h"
#include "config/set_file.h"
#include "link/fast_mode.h"
#include "link/machine_link.h"
#include "link/sim_process.h"
#include "run/axis_codes.h"
#include "run/punching_run.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"
#include "score/smf_builder.h"
#include "window/exit_sequence.h"
#include "window/form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using grivo::MachineLink;

constexpr int kLimitMs = 20000; // of every wait for the board
const QStringList kBoard = {"--demarrage", "134"};
const grivo::link::RampSettings kRamps = {5000.0 / 3, 7500.0 / 3, 30000, 15000};

std::string field(std::string_view name) {
    return grivo::config::default_field_text(name);
}

// Notes of the design-default scale: single holes and chords, slots with intermediate stops,
// long notes cut by bridges; three times over.
std::string book_file() {
    const int pitches[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 48, 50, 53, 55, 57};
    struct Note {
        int at, length, pitch;
    };
    std::vector<Note> notes;
    int at = 200;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20; ++i) {
            notes.push_back({at, 30, pitches[(i + round) % 15]});
            if (i % 2 == 0) notes.push_back({at, 30, pitches[(i + 7 + round) % 15]});
            at += 120;
        }
        for (int i = 0; i < 6; ++i) {
            notes.push_back({at, 140 + 20 * i, pitches[(i * 4 + round) % 15]});
            at += 100;
        }
        notes.push_back({at, 700, 79});
        notes.push_back({at + 50, 900, 48});
        at += 1000;
    }
    struct Event {
        int ms;
        bool on;
        int pitch;
    };
    std::vector<Event> events;
    for (const Note& n : notes) {
        events.push_back({n.at, true, n.pitch});
        events.push_back({n.at + n.length, false, n.pitch});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.ms != b.ms ? a.ms < b.ms : a.on < b.on;
    });
    grivo::score::SmfBuilder b(0, 500); // one tick a millisecond
    int now = 0;
    for (const Event& e : events) {
        const auto delta = static_cast<std::uint32_t>(e.ms - now);
        now = e.ms;
        if (e.on)
            b.noteOn(delta, 1, e.pitch, 100);
        else
            b.noteOff(delta, 1, e.pitch);
    }
    b.endOfTrack();
    return b.bytes();
}

// One frame and the letter it gets.
struct Command {
    std::string code;
    std::optional<long long> steps;
};

// Sends one frame and waits for its letter, bounded; '?' without one.
char exchange(MachineLink& link, const Command& c) {
    if (c.steps)
        link.envoi_trame(c.code.c_str(), static_cast<double>(*c.steps));
    else
        link.envoi_trame(c.code.c_str());
    const unsigned letters = grivo::ReplyA | grivo::ReplyB | grivo::ReplyC | grivo::ReplyD;
    link.effacement_reponses(letters);
    bool expired = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&expired] { expired = true; });
    limit.start(kLimitMs);
    link.attente_reponse(letters, &expired);
    const grivo::link::ReceiveState& s = link.state();
    return s.ReplyA ? 'A' : s.ReplyB ? 'B' : s.ReplyC ? 'C' : s.ReplyD ? 'D' : '?';
}

// After the book: the group closed, then an origin search that must find the head where the
// firmware believes it ("A", not "D"): no step was lost on the way.
bool no_step_lost(MachineLink& link) {
    link.fin_commande();
    return exchange(link, {grivo::run::code_origine(field("Demipas") == "1"), std::nullopt}) == 'A';
}

// One book punched by the window's own run ("Perforer") on a fresh board: the design-default
// parameter file on COM7 and, for the fast mode, its side file choosing "Mode rapide" with the
// ramps. The machine time from the click to the run's return; after it an origin search must
// find the head where the firmware believes it ("A", not "D"): no step was lost on the way.
struct Book {
    bool ok = false;
    double seconds = 0;
    int holes = 0;
    QStringList board; // the board's book
    QStringList frames;
    QString why;
};

Book punch(const std::string& midi_bytes, bool fast) {
    Book out;
    QTemporaryDir folder;
    const QString ports = QDir(folder.path()).filePath("ports");
    QDir().mkpath(ports);
    grivo::SimulatorProcess board;
    grivo::SimulatorLaunch launch;
    launch.program = QStringLiteral(GRIVO_AVR_PATH);
    launch.portsFolder = ports;
    launch.port = 7;
    launch.book = QDir(folder.path()).filePath("livre.txt");
    launch.journal = QDir(folder.path()).filePath("journal.txt");
    launch.options = QStringList{"--firmware", QStringLiteral(GRIVO_FIRMWARE_HEX)} + kBoard;
    launch.forwardErrors = true;
    if (!board.start(launch)) {
        out.why = "the board did not come up: " + board.error();
        return out;
    }
    const std::string set = grivo::config::write_set(
        [](const std::string& name) {
            return name == "AdressePort" ? std::string("7") : field(name);
        },
        0);
    const QString setPath = QDir(folder.path()).filePath("Orgue.set");
    std::ofstream(setPath.toStdString(), std::ios::binary) << set;
    if (fast) {
        char side[256];
        std::snprintf(side, sizeof side,
                      "[mode_rapide]\nchoisi=1\nduree_pas_min_x_us=%.2f\n"
                      "duree_pas_min_y_us=%.2f\nacceleration_x=%.0f\nacceleration_y=%.0f\n",
                      kRamps.duree_min_x_us, kRamps.duree_min_y_us, kRamps.acceleration_x,
                      kRamps.acceleration_y);
        std::ofstream((setPath + ".grivo").toStdString(), std::ios::binary) << side;
    }
    const std::string midi = QDir(folder.path()).filePath("livre.mid").toStdString();
    std::ofstream(midi, std::ios::binary) << midi_bytes;

    grivo::Platform platform;
    platform.portsFolder = ports;
    grivo::Form1 window(folder.path().toStdString(), std::move(platform));
    window.exitSequence->terminator = [] {};
    window.parameterFile->loadFile(setPath.toStdString());
    window.scoreImport->ouvre_fichier(midi);
    if (!window.SComm1->isOpen() || !window.Frame3->Command11->isEnabled()) {
        out.why = "the book is not ready: " + window.Frame3->Label_defautP->text();
        return out;
    }
    if (window.Frame7->Mode_rapide->isEnabled() != true ||
        window.Frame7->Mode_rapide->isChecked() != fast) {
        out.why = "the Mode rapide box is not as chosen";
        return out;
    }
    QObject::connect(window.SComm1, &MachineLink::frameSent, &window,
                     [&](const QByteArray& bytes) { out.frames << QString(bytes).trimmed(); });
    QObject::connect(window.progress, &grivo::RunProgress::holePunched, &window,
                     [&] { ++out.holes; });
    bool completed = false;
    QObject::connect(window.progress, &grivo::RunProgress::runEnded, &window,
                     [&](bool done) { completed = done; });
    const Clock::time_point t0 = Clock::now();
    window.punchingRun->Command11_Click();
    out.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!completed) {
        out.why = "the run did not end: " + window.Frame3->Label_defautP->text();
        return out;
    }
    if (window.Frame3->Frame6->Text9->text() != "0" || !no_step_lost(*window.SComm1)) {
        out.why = "steps were lost";
        return out;
    }
    out.board = board.holes();
    out.ok = true;
    return out;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const std::string midi = book_file();
    Book books[2];
    for (int fast = 0; fast < 2; ++fast) {
        books[fast] = punch(midi, fast == 1);
        if (!books[fast].ok) {
            std::fprintf(stderr, "machine_time: the %s run: %s\n", fast ? "fast" : "plain",
                         qPrintable(books[fast].why));
            return 1;
        }
        if (fast)
            std::printf("machine_time: fast mode (ramps HX %.0f HY %.0f µs, KX %.0f KY %.0f "
                        "steps/s², commands streamed ahead): %.1f s, %lld frames\n",
                        kRamps.duree_min_x_us, kRamps.duree_min_y_us, kRamps.acceleration_x,
                        kRamps.acceleration_y, books[1].seconds,
                        static_cast<long long>(books[1].frames.size()));
        else
            std::printf("machine_time: a book of %d holes by the window's run; board %s\n"
                        "machine_time: the catalogue's protocol (VitesseX %s, VitesseY %s µs): "
                        "%.1f s, %lld frames\n",
                        books[0].holes, qPrintable(kBoard.join(' ')), field("VitesseX").c_str(),
                        field("VitesseY").c_str(), books[0].seconds,
                        static_cast<long long>(books[0].frames.size()));
        std::fflush(stdout);
    }
    const bool same = books[0].board == books[1].board && books[0].board.size() == books[0].holes &&
                      books[1].holes == books[0].holes;
    std::printf("machine_time: fast / catalogue = %.3f (goal <= 0.5, moonshot <= 0.4)\n",
                books[1].seconds / books[0].seconds);
    std::printf("machine_time: books %s (%lld and %lld holes), no step lost in either\n",
                same ? "identical hole for hole" : "DIFFERENT",
                static_cast<long long>(books[0].board.size()),
                static_cast<long long>(books[1].board.size()));
    return same ? 0 : 1;
}
