// The machine time of a book of about 300 holes on the simulated board (grivo-avr: the compiled
// firmware on a simulated ATmega328P, in real time, its motors stalling as a real one's),
// punched by the window's own run ("Perforer"), once in the wire protocol of the catalogue
// (each reply awaited, the mandated pauses) and once with "Mode rapide" chosen in the
// instrument's side file (ramps, the commands streamed ahead, the advance and the head's move
// together), each on a fresh board with the same settings, on two boards: grivo-avr's default
// motors and other ones. For each board it prints both times, the physical lower bound of the
// same book on that board's motor model and the ratios; it checks that the physical books are
// the same hole for hole and that no step was lost (no "D", and an origin search after the book
// finds the head where the firmware believes it), and, where the board logs its motions, the
// idle time between them.
//
// The parameter file is the design default but for its speeds, at 90 % of the board's start
// rate (what a machine set up for its motors runs plain). The fast mode's settings are a side
// file's [mode_rapide] group (--mode-rapide FILE for the default board, --mode-rapide-autre
// FILE for the other one; the sweep of "Réglage du mode rapide" writes it), else the sweep's
// default margins on the board's own limits: 75 % of its top speed, 60 % of its acceleration.
//
//     machine_time [--mode-rapide FILE] [--mode-rapide-autre FILE] [--autre-carte "OPTIONS"]
//                  [--une-carte | --autre-seule]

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

#include "motion_log.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using grivo::MachineLink;

constexpr int kLimitMs = 20000; // of every wait for the board
// The other board's motors: slower to start, a lower top speed, a weaker acceleration.
const QString kOtherBoard = "--demarrage 300 --vitesse-max 1800 --acceleration 9000";

// A board's motor model: grivo-avr's options and defaults (firmware/README.md), in full steps.
struct Motors {
    double start = 600;   // steps/s, the fastest start without a ramp
    double top = 3000;    // steps/s
    double accel = 20000; // steps/s²
    double stroke_ms = 8; // the punch's stroke, each way
    double delay_ms = 2;  // from the solenoid driven to the punch moving
};

Motors motors_of(const QStringList& options) {
    Motors m;
    for (int i = 0; i + 1 < options.size(); i += 2) {
        const double v = options[i + 1].toDouble();
        if (options[i] == "--demarrage") m.start = v;
        if (options[i] == "--vitesse-max") m.top = v;
        if (options[i] == "--acceleration") m.accel = v;
        if (options[i] == "--course-poincon") m.stroke_ms = v;
        if (options[i] == "--retard-poincon") m.delay_ms = v;
    }
    return m;
}

std::string field(std::string_view name) {
    return grivo::config::default_field_text(name);
}

// The parameter file's speeds on a board: 90 % of its start rate, µs a step (X in half steps
// with "Demi-pas", as the design default).
struct Speeds {
    long vitesseX = 0;
    long vitesseY = 0;
};

Speeds speeds_for(const Motors& m) {
    const double xPerStep = field("Demipas") == "1" ? 2 : 1;
    return {std::lround(1e6 / (0.9 * m.start * xPerStep)), std::lround(1e6 / (0.9 * m.start))};
}

// The sweep's default margins on the board's own limits, in the frames' steps.
grivo::link::RampSettings margins_for(const Motors& m) {
    const double xPerStep = field("Demipas") == "1" ? 2 : 1;
    return {1e6 / (0.75 * m.top * xPerStep), 1e6 / (0.75 * m.top), 0.6 * m.accel * xPerStep,
            0.6 * m.accel, 0};
}

// The [mode_rapide] group of a side file.
grivo::link::RampSettings ramps_from(const QString& path) {
    QSettings ini(path, QSettings::IniFormat);
    const auto v = [&](const char* key) {
        return ini.value(QString("mode_rapide/") + key).toDouble();
    };
    return {v("duree_pas_min_x_us"), v("duree_pas_min_y_us"), v("acceleration_x"),
            v("acceleration_y"), v("stabilisation_ms")};
}

// The shortest time of a move of n steps that starts and ends at rest, on a motor that starts
// at v0 and accelerates at a up to vmax: the symmetric trapezoid (a triangle when too short to
// reach the top), seconds.
double trapezoid_s(double n, double v0, double vmax, double a) {
    if (n <= 0) return 0;
    const double ramp = (vmax * vmax - v0 * v0) / (2 * a); // steps to reach the top
    if (n >= 2 * ramp) return 2 * (vmax - v0) / a + (n - 2 * ramp) / vmax;
    return 2 * (std::sqrt(v0 * v0 + a * n) - v0) / a;
}

// The lower bound of the book's motions, from the frames the run sent: each move the best
// trapezoid of the model's motors (X in half steps for the "m" frames, the origin search as
// its way from the origin to the cardboard edge), an advance and the head's move after it
// together (the longer of the two), each stroke the punch's delay and its two ways.
struct Bound {
    double seconds = 0;
    int moves = 0, strokes = 0, overlapped = 0;
};

Bound lower_bound(const QStringList& frames, const Motors& m) {
    Bound b;
    double advance = -1; // the advance that the next head's move may overlap
    const auto flush_advance = [&] {
        if (advance >= 0) b.seconds += advance;
        advance = -1;
    };
    for (const QString& f : frames) {
        const QString code = f.left(2);
        const double n = f.mid(2).toDouble();
        const bool half = code.startsWith('m') || code == "oR";
        const double k = half ? 2 : 1;
        const auto x_move = [&](double steps) {
            return trapezoid_s(steps, k * m.start, k * m.top, k * m.accel);
        };
        if (code == "MY") {
            flush_advance();
            advance = trapezoid_s(n, m.start, m.top, m.accel);
            ++b.moves;
        } else if (code == "MX" || code == "Mx" || code == "mX" || code == "mx") {
            const double t = x_move(n);
            if (advance >= 0) {
                b.seconds += std::max(advance, t);
                advance = -1;
                ++b.overlapped;
            } else {
                b.seconds += t;
            }
            ++b.moves;
        } else if (code == "OR" || code == "oR") {
            flush_advance();
            b.seconds += x_move(std::stod(field("Text_origineX")));
            ++b.moves;
        } else if (code == "CZ" || code == "cZ") {
            flush_advance();
            b.seconds += (m.delay_ms + 2 * m.stroke_ms) / 1000;
            ++b.strokes;
        }
    }
    flush_advance();
    return b;
}

// The idle time between the board's motions (its log, grivo-avr --mouvements).
struct Gaps {
    bool known = false;
    grivo::test::MotionGaps gaps;
};

Gaps gaps_of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return {true, grivo::test::motion_gaps(grivo::test::motion_log(file.readAll()))};
}

// grivo-avr logs its motions (--mouvements): a board before that option does not.
bool board_logs_motions() {
    QProcess p;
    p.start(QStringLiteral(GRIVO_AVR_PATH), {"--help"});
    p.waitForFinished(10000);
    return p.readAllStandardOutput().contains("--mouvements");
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
    Gaps gaps;
};

Book punch(const std::string& midi_bytes, const QStringList& boardOptions, const Speeds& speeds,
           const std::optional<grivo::link::RampSettings>& ramps) {
    const bool fast = ramps.has_value();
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
    launch.options = QStringList{"--firmware", QStringLiteral(GRIVO_FIRMWARE_HEX)} + boardOptions;
    const QString motions = QDir(folder.path()).filePath("mouvements.txt");
    static const bool logs = board_logs_motions();
    if (logs) launch.options << "--mouvements" << motions;
    launch.forwardErrors = true;
    if (!board.start(launch)) {
        out.why = "the board did not come up: " + board.error();
        return out;
    }
    const std::string set = grivo::config::write_set(
        [&](const std::string& name) {
            if (name == "AdressePort") return std::string("7");
            if (name == "VitesseX") return std::to_string(speeds.vitesseX);
            if (name == "VitesseY") return std::to_string(speeds.vitesseY);
            return field(name);
        },
        0);
    const QString setPath = QDir(folder.path()).filePath("Orgue.set");
    std::ofstream(setPath.toStdString(), std::ios::binary) << set;
    if (fast) {
        char side[320];
        std::snprintf(side, sizeof side,
                      "[mode_rapide]\nchoisi=1\nduree_pas_min_x_us=%.2f\n"
                      "duree_pas_min_y_us=%.2f\nacceleration_x=%.0f\nacceleration_y=%.0f\n"
                      "stabilisation_ms=%g\n",
                      ramps->duree_min_x_us, ramps->duree_min_y_us, ramps->acceleration_x,
                      ramps->acceleration_y, ramps->stabilisation_ms);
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
    board.stop();
    if (logs) out.gaps = gaps_of(motions);
    out.ok = true;
    return out;
}

// Both books on one board, their figures; false when they differ or a run failed.
bool measure(const std::string& midi, const char* name, const QStringList& options,
             const std::optional<grivo::link::RampSettings>& chosen) {
    const Motors m = motors_of(options);
    const Speeds speeds = speeds_for(m);
    const grivo::link::RampSettings ramps = chosen ? *chosen : margins_for(m);
    std::printf("machine_time: %s board (%s): motors start %.0f, top %.0f full steps/s, %.0f "
                "steps/s²; punch %.0f ms late, %.0f ms each way\n",
                name, options.isEmpty() ? "grivo-avr's defaults" : qPrintable(options.join(' ')),
                m.start, m.top, m.accel, m.delay_ms, m.stroke_ms);
    std::fflush(stdout);
    Book books[2];
    for (int fast = 0; fast < 2; ++fast) {
        books[fast] = punch(midi, options, speeds,
                            fast ? std::optional<grivo::link::RampSettings>(ramps) : std::nullopt);
        if (!books[fast].ok) {
            std::fprintf(stderr, "machine_time: %s board, the %s run: %s\n", name,
                         fast ? "fast" : "plain", qPrintable(books[fast].why));
            return false;
        }
        const Book& b = books[fast];
        if (fast)
            std::printf("machine_time:   fast mode (%s: HX %.0f HY %.0f µs, KX %.0f KY %.0f "
                        "steps/s², settle %g ms; streamed, X and Y together): %.2f s, %lld "
                        "frames\n",
                        chosen ? "side file" : "75 % of the top speed, 60 % of the acceleration",
                        ramps.duree_min_x_us, ramps.duree_min_y_us, ramps.acceleration_x,
                        ramps.acceleration_y, ramps.stabilisation_ms, b.seconds,
                        static_cast<long long>(b.frames.size()));
        else
            std::printf("machine_time:   a book of %d holes; the catalogue's protocol (VitesseX "
                        "%ld, VitesseY %ld µs): %.2f s, %lld frames\n",
                        b.holes, speeds.vitesseX, speeds.vitesseY, b.seconds,
                        static_cast<long long>(b.frames.size()));
        if (b.gaps.known)
            std::printf("machine_time:     idle between motions (the board's log): at most %.2f "
                        "ms before a stroke, %.2f ms before a move; %d motions begun before the "
                        "one before ended\n",
                        b.gaps.gaps.before_stroke_ms, b.gaps.gaps.before_move_ms,
                        b.gaps.gaps.overlaps);
        std::fflush(stdout);
    }
    const Bound bound = lower_bound(books[1].frames, m);
    std::printf("machine_time:   lower bound: %.2f s = sum over %d moves of the trapezoid "
                "t(n) = 2 (vmax - v0) / a + (n - (vmax² - v0²) / a) / vmax, or 2 (sqrt(v0² + a "
                "n) - v0) / a below the top (v0 %.0f, vmax %.0f, a %.0f, X half steps twice "
                "these), an advance and the head's move after it as the longer of the two (%d "
                "times), plus %d strokes of %.0f ms (delay + down + up)\n",
                bound.seconds, bound.moves, m.start, m.top, m.accel, bound.overlapped,
                bound.strokes, m.delay_ms + 2 * m.stroke_ms);
    const bool same = books[0].board == books[1].board && books[0].board.size() == books[0].holes &&
                      books[1].holes == books[0].holes;
    std::printf("machine_time:   fast / catalogue = %.3f; catalogue / lower bound = %.3f; fast "
                "/ lower bound = %.3f (goal <= 1.25, moonshot <= 1.1)\n",
                books[1].seconds / books[0].seconds, books[0].seconds / bound.seconds,
                books[1].seconds / bound.seconds);
    std::printf("machine_time:   books %s (%lld and %lld holes), no step lost in either\n",
                same ? "identical hole for hole" : "DIFFERENT",
                static_cast<long long>(books[0].board.size()),
                static_cast<long long>(books[1].board.size()));
    std::fflush(stdout);
    return same;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::optional<grivo::link::RampSettings> chosen[2];
    QString other = kOtherBoard;
    bool first = true, second = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const bool valued = i + 1 < args.size();
        if (args[i] == "--mode-rapide" && valued)
            chosen[0] = ramps_from(args[++i]);
        else if (args[i] == "--mode-rapide-autre" && valued)
            chosen[1] = ramps_from(args[++i]);
        else if (args[i] == "--autre-carte" && valued)
            other = args[++i];
        else if (args[i] == "--une-carte")
            second = false;
        else if (args[i] == "--autre-seule")
            first = false;
        else {
            std::fprintf(stderr,
                         "usage: machine_time [--mode-rapide FILE] [--mode-rapide-autre FILE] "
                         "[--autre-carte \"OPTIONS\"] [--une-carte | --autre-seule]\n");
            return 2;
        }
    }
    const std::string midi = book_file();
    bool ok = true;
    if (first) ok = measure(midi, "default", {}, chosen[0]);
    if (second) ok = measure(midi, "other", other.split(' ', Qt::SkipEmptyParts), chosen[1]) && ok;
    return ok ? 0 : 1;
}
