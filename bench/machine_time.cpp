// The machine time of a book of about 300 holes on the simulated board (grivo-avr: the compiled
// firmware on a simulated ATmega328P, in real time, its motors stalling as a real one's): the
// run's frames, worked out from the punch list by the run's own walker, sent in the run's
// order, once in the wire protocol of the catalogue (each reply awaited, the mandated pauses)
// and once in the fast mode of our firmware (ramps up to three times the start speeds, the
// commands streamed eight ahead), each on a fresh board with the same settings. Prints both
// times and their ratio, and checks that the two physical books are the same hole for hole and
// that no step was lost (no "D", and an origin search after the book finds the head where the
// firmware believes it).
//
// The board's motors start at 134 full steps a second: the design speeds ("Vitesse X" 5,000 µs
// a half step, "Vitesse Y" 7,500 µs a step) are what they start at, three times them only along
// a ramp. The ramps accelerate at three quarters of what the motors hold.

#include "app/wait.h"
#include "config/parameter_fields.h"
#include "link/controller_probe.h"
#include "link/fast_mode_link.h"
#include "link/machine_link.h"
#include "link/serial_line.h"
#include "link/sim_process.h"
#include "link/stream_channel.h"
#include "run/axis_codes.h"
#include "run/bounds.h"
#include "run/counters.h"
#include "run/entry_fields.h"
#include "run/head_moves.h"
#include "run/step_walk.h"
#include "run/track_states.h"
#include "score/conversion.h"
#include "score/midi_reader.h"
#include "score/smf_builder.h"

#include <QCoreApplication>
#include <QDir>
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

// One command of the run, and the pause the catalogue mandates after its reply.
struct Command {
    std::string code;
    std::optional<long long> steps;
    double pause_ms = 0;
};

// The run's commands for the whole book from its first step to its end, as the punching run
// sends them: for each entry the cardboard advance ("MY", NbpasY motor steps a punch step),
// then for each track of the pass the head over it ("mX"/"mx", 0 steps too) and one stroke.
std::vector<Command> book_commands(const grivo::score::ConversionResult& r, int& holes) {
    namespace run = grivo::run;
    const bool demipas = field("Demipas") == "1";
    const double nbpasy = std::stod(field("NbpasY"));
    const int n = run::track_count(field("NBTouches"));
    std::vector<std::string> notes;
    for (int j = 1; j <= n; ++j)
        notes.push_back(field("Note(" + std::to_string(j) + ")"));

    run::BoundsInput in;
    in.Deb_perf_mn = "0";
    in.Deb_perf_sec = "0";
    in.Fin_perf_mn = r.end_minutes_text;
    in.Fin_perf_sec = r.end_seconds_text;
    in.reste_fin_ms = static_cast<double>(r.reste_fin_ms);
    in.duree_pas_ms = r.duree_pas_ms;
    in.duree_morceau = static_cast<double>(r.duree_morceau);
    const run::StepBounds bornes = run::bornes_perforation(in).bornes;
    std::int32_t compteur_Y = run::longueur_poincon(field("Poincon"), r.pas_perfo_mm).compteur_Y;
    double compteur_X = std::stod(field("Text_origineX"));

    std::vector<Command> out;
    run::TrackStates pistes;
    run::reset_tracks(pistes, n);
    run::ScanDirection sens = run::ScanDirection::Ascending;
    const std::vector<std::string>& list = r.punch_list.entries();
    holes = 0;
    for (std::size_t k = 0; k <= list.size();) {
        const run::EntryFields e = run::read_entry(list, k);
        if (e.kind == run::EntryKind::Other) {
            ++k;
            continue;
        }
        const run::CardboardAdvance a = run::avance_carton(e.step, compteur_Y, bornes, false);
        if (a.deplacer) out.push_back({"MY", static_cast<long long>(a.delta * nbpasy), 25});
        compteur_Y = static_cast<std::int32_t>(compteur_Y + a.delta);
        const std::size_t next =
            e.kind == run::EntryKind::Pasy ? k + 1 : run::evenements_du_pas(list, k, notes, pistes);
        bool trou = false;
        for (int j : run::passe_de_perforation(pistes, n, sens)) {
            if (bornes.contains(e.step)) {
                const run::XMove m = run::deplacement_note(
                    field("Position(" + std::to_string(j) + ")"), std::to_string(compteur_X));
                const double d = std::stod(m.nb_PasX);
                out.push_back(
                    {run::code_deplacement_x(demipas, m.SensX), static_cast<long long>(d), 25});
                compteur_X += m.SensX ? d : -d;
                out.push_back({run::code_poincon(field("Check2") == "1"), std::nullopt, 0});
                ++holes;
                trou = true;
            }
            run::fin_de_visite(pistes, j);
        }
        sens = run::sens_apres_passe(sens, e.kind, trou);
        k = next;
    }
    return out;
}

// A fresh board, the link opened on it, the controller waited for, the parameters uploaded.
struct Board {
    QTemporaryDir folder;
    grivo::SimulatorProcess process;
    MachineLink link{std::make_unique<grivo::SerialLine>(folder.path())};

    bool start() {
        grivo::SimulatorLaunch launch;
        launch.program = QStringLiteral(GRIVO_AVR_PATH);
        launch.portsFolder = folder.path();
        launch.port = 1;
        launch.book = QDir(folder.path()).filePath("livre.txt");
        launch.journal = QDir(folder.path()).filePath("journal.txt");
        launch.options = QStringList{"--firmware", QStringLiteral(GRIVO_FIRMWARE_HEX)} + kBoard;
        launch.forwardErrors = true;
        if (!process.start(launch) || !link.setPortNumber(1) || !link.open() ||
            !link.configuration_port() || !grivo::attente_controleur(link))
            return false;
        const std::pair<const char*, const char*> upload[] = {{"PX", "VitesseX"},
                                                              {"PY", "VitesseY"},
                                                              {"OX", "Text_origineX"},
                                                              {"IZ", "TempoZ"},
                                                              {"MZ", "MaxZ"}};
        for (const auto& [code, name] : upload) {
            link.envoi_trame(code, QString::fromStdString(field(name)));
            grivo::attente_ms(10);
        }
        link.envoi_trame(field("Check1") == "1" ? "CP" : "cp");
        grivo::attente_ms(10);
        return true;
    }
    QStringList holes() const { return process.holes(); }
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

// The start of the run: the group opened, the readiness query, the origin search, with their
// pauses; the same in both modes.
bool preparation(MachineLink& link) {
    link.debut_commande();
    if (exchange(link, {"ON", std::nullopt, 500}) != 'A') return false;
    grivo::attente_ms(500);
    if (exchange(link, {grivo::run::code_origine(field("Demipas") == "1"), std::nullopt}) != 'A')
        return false;
    grivo::attente_ms(25 + 200);
    return true;
}

// After the book: the group closed, then an origin search that must find the head where the
// firmware believes it ("A", not "D"): no step was lost on the way.
bool no_step_lost(MachineLink& link) {
    link.fin_commande();
    return exchange(link, {grivo::run::code_origine(field("Demipas") == "1"), std::nullopt}) == 'A';
}

// The catalogue's protocol: each reply awaited, then the mandated pause.
bool part_protocol(MachineLink& link, const std::vector<Command>& commands) {
    for (const Command& c : commands) {
        const char reply = exchange(link, c);
        if (reply != 'A') {
            std::fprintf(stderr, "machine_time: %s answered %c\n", c.code.c_str(), reply);
            return false;
        }
        grivo::attente_ms(c.pause_ms);
    }
    return true;
}

// The fast mode: the commands kept queued up to the depth, every answer matched in order.
bool streamed(MachineLink& link, int depth, const std::vector<Command>& commands) {
    grivo::StreamChannel ch(link, depth);
    std::size_t next = 0, answered = 0;
    while (answered < commands.size()) {
        while (next < commands.size() && ch.ledger().can_send()) {
            const Command& c = commands[next];
            if (c.steps)
                ch.send(c.code.c_str(), static_cast<double>(*c.steps),
                        static_cast<long long>(next));
            else
                ch.send(c.code.c_str(), static_cast<long long>(next));
            ++next;
        }
        if (!ch.wait_event(kLimitMs)) {
            std::fprintf(stderr, "machine_time: no answer after %zu of %zu\n", answered,
                         commands.size());
            return false;
        }
        for (const grivo::StreamChannel::Event& e : ch.take_events()) {
            if (e.event != grivo::link::LedgerEvent::Answer) {
                std::fprintf(stderr, "machine_time: %s answered %c\n", e.entry.frame.c_str(),
                             e.entry.answer ? e.entry.answer : '?');
                return false;
            }
            ++answered;
        }
    }
    return grivo::mode_en_flux(link, false);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    QTemporaryDir work;
    const std::string midi = QDir(work.path()).filePath("livre.mid").toStdString();
    const std::string listing = QDir(work.path()).filePath("midid.dat").toStdString();
    std::ofstream(midi, std::ios::binary) << book_file();
    grivo::score::ConversionInput in;
    in.settings = grivo::score::conversion_settings_from(field);
    in.fichier_midi = midi;
    const grivo::score::ReadStatus read = grivo::score::lecture_midi(midi, listing);
    in.code_lecture = read.code_lecture;
    in.pistes = read.pistes;
    const grivo::score::ConversionResult plan = grivo::score::conversion_fichier(in, listing);
    int holes = 0;
    const std::vector<Command> commands = book_commands(plan, holes);
    std::printf("machine_time: a book of %d holes, %zu commands (%s); board %s\n", holes,
                commands.size(), plan.texte_longueur.c_str(), qPrintable(kBoard.join(' ')));
    std::fflush(stdout);

    double seconds[2] = {0, 0};
    QStringList books[2];
    for (int fast = 0; fast < 2; ++fast) {
        Board board;
        if (!board.start()) {
            std::fprintf(stderr, "machine_time: the board did not come up: %s\n",
                         qPrintable(board.process.error()));
            return 1;
        }
        std::optional<grivo::link::FirmwareVersion> version;
        if (fast) {
            version = grivo::interrogation_version(board.link);
            if (!version) {
                std::fprintf(stderr, "machine_time: the firmware did not answer the version\n");
                return 1;
            }
            grivo::envoi_rampes(board.link, kRamps);
        }
        const Clock::time_point t0 = Clock::now();
        bool ok = preparation(board.link);
        if (ok && fast) ok = grivo::mode_en_flux(board.link, true);
        if (ok)
            ok = fast ? streamed(board.link, version->depth, commands)
                      : part_protocol(board.link, commands);
        grivo::attente_ms(0);
        board.link.fin_commande();
        seconds[fast] = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!ok || !no_step_lost(board.link)) {
            std::fprintf(stderr, "machine_time: the %s run failed or lost steps\n",
                         fast ? "fast" : "plain");
            return 1;
        }
        books[fast] = board.holes();
        if (fast)
            std::printf("machine_time: fast mode (version %d, %d ahead; ramps HX %.0f HY %.0f µs, "
                        "KX %.0f KY %.0f steps/s²): %.1f s\n",
                        version->version, version->depth, kRamps.duree_min_x_us,
                        kRamps.duree_min_y_us, kRamps.acceleration_x, kRamps.acceleration_y,
                        seconds[1]);
        else
            std::printf("machine_time: the catalogue's protocol (VitesseX %s, VitesseY %s µs): "
                        "%.1f s\n",
                        field("VitesseX").c_str(), field("VitesseY").c_str(), seconds[0]);
        std::fflush(stdout);
    }
    const bool same = books[0] == books[1] && books[0].size() == holes;
    std::printf("machine_time: fast / catalogue = %.3f (goal <= 0.5, moonshot <= 0.4)\n",
                seconds[1] / seconds[0]);
    std::printf("machine_time: books %s (%lld and %lld holes), no step lost in either\n",
                same ? "identical hole for hole" : "DIFFERENT",
                static_cast<long long>(books[0].size()), static_cast<long long>(books[1].size()));
    return same ? 0 : 1;
}
