#pragma once
// The simulated machine: head position X, cardboard position Y, punch, parameters, EEPROM and
// the scripted faults. Pure logic without I/O: frames go in with the time they arrived, reply
// bytes and punched holes come out, and the caller asks when the running command ends.
//
// Motion commands (X moves, Y moves, punch strokes, origin searches) run one at a time; one that
// arrives while another runs waits in a FIFO. Every other frame acts at once.
//
// A controller that restarts (scripted, or its line plugged in again) drops the frame that came
// then and every command under way or waiting, without a reply, and forgets its parameters:
// until PX, PY, OX, IZ, MZ and CP or cp have come again it answers "B" to "ON" and to every
// move or punch, which then does not move. The head and the cardboard stay where they are.
// It also forgets the fast mode: the version asked, the ramps, the streamed mode.
//
// With `mode_rapide` it speaks the fast mode of our firmware too, with the same answers
// (firmware/README.md): "QV" answered "#G108", the ramps HX HY KX KY (moves then take the
// ramp profile's time), the streamed mode (QS, QP, QC, "H", a halt at any answer but "A", the
// head's move queued after an advance run beside it, a settle time before each stroke (QT), and
// a halt after the command in progress when nothing has come from the host for 1.5 s while
// commands are queued: a host that died leaves the machine within one step of what it knew).
// Without it, a controller that knows none of these frames: they change nothing.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grivo::sim {

inline constexpr std::size_t eeprom_size = 1024;
using EepromImage = std::array<std::uint8_t, eeprom_size>;

// Faults given on the command line. K counts from 1; 0 means the fault is not scripted.
struct FaultScript {
    int b_mouvement = 0;  // "B" to the K-th move or punch frame
    int c_poincon = 0;    // "C" to the K-th punch frame
    int c_suite = 1;      // ... and to as many punch frames in a row from it
    int muet_poincon = 0; // no reply to the K-th punch frame
    int perte_k = 0;      // the K-th X move loses perte_v steps and replies "D"
    int perte_v = 0;
    int b_on = 0;           // "B" to the first K readiness queries
    int coupure = 0;        // the line drops after the K-th frame
    int muet_mouvement = 0; // the K-th move frame (X, Y, origin) is lost: no reply, no move
    int redemarrage = 0;    // the controller restarts on the K-th frame (see Machine)
};

// The commands a host may keep outstanding in the streamed mode (the version answer's).
inline constexpr int stream_depth = 8;
// A stream that has heard nothing from its host for this long stops after the command in
// progress.
inline constexpr double stream_silence_ms = 1500;

struct MachineSettings {
    double vitesse = 1.0;           // time scale: 1 real time, 0 instant
    std::string capteurs = "xOxxx"; // answer to a sensor query
    bool mode_rapide = false;       // the fast mode of our firmware
    FaultScript faults;
    EepromImage eeprom = filled_eeprom();

    static EepromImage filled_eeprom() {
        EepromImage image;
        image.fill(0xFF);
        return image;
    }
};

// Values the host uploads; each acts at once and is kept.
struct Parameters {
    long long px = 0;                // µs per X step
    long long py = 0;                // µs per Y step
    long long ox = 0;                // X position given to the head by an origin search
    long long iz = 0;                // punch pulse, ms
    long long mz = 0;                // delay after the punch pulse, ms
    long long pw = 0;                // share of each X pulse held at zero, percent
    bool impulsions_hachees = false; // chopped X pulses ("PW" on, "Pw" off)
    bool deux_capteurs = false;      // two-sensor mode ("CP" on, "cp" off)
    // The ramps of the fast mode: shortest µs a step, acceleration in steps/s² (0: none).
    long long hx = 0;
    long long hy = 0;
    long long kx = 0;
    long long ky = 0;
    // The streamed mode's settle time before each stroke, ms ("QT").
    long long qt = 0;
};

struct Hole {
    long long x;
    long long y;
};

class Machine {
public:
    explicit Machine(MachineSettings settings);

    // One frame received at `now_ms` (the bytes before its LF; empty for a lone LF).
    void receive(std::string_view frame, double now_ms);
    // Ends the commands whose time is over at `now_ms` and starts the next ones.
    void advance(double now_ms);
    // When the running command ends; nothing when idle or waiting for the host.
    std::optional<double> next_deadline() const;

    // Bytes to send to the host since the last call.
    std::string take_output();
    // Holes punched since the last call.
    std::vector<Hole> take_holes();
    // True once when the EEPROM was written since the last call.
    bool take_eeprom_written();
    // The scripted line drop has happened: the caller closes the line.
    bool line_dropped() const { return line_dropped_; }
    // The line is plugged in again: the controller restarts.
    void redemarre();
    // False after a restart until its parameters have come again.
    bool pret() const { return pret_; }

    // What the fault script's indices count, since the machine was made.
    struct FaultCounts {
        int frames = 0;     // frames and lone LFs (coupure, redemarrage)
        int motions = 0;    // moves and punches (b_mouvement)
        int punches = 0;    // punches (c_poincon, muet_poincon)
        int x_moves = 0;    // X moves (perte_k)
        int moves = 0;      // X and Y moves, origin searches (muet_mouvement)
        int on_queries = 0; // readiness queries (b_on)
    };
    FaultCounts counts() const;
    // The fault script becomes `f` counted from now: each index counts what comes after this
    // call (b_on: "B" to the next b_on readiness queries).
    void script_from_now(const FaultScript& f);
    // The faults of the script not reached yet, counted from now as script_from_now takes them.
    FaultScript faults_to_come() const;

    long long x() const { return x_; }
    long long y() const { return y_; }
    // The operator moves the cardboard by hand to the Y motor position `y` (it has no sensor:
    // after a line lost during an advance, it is brought back to the step the host names).
    void carton_a_la_main(long long y) { y_ = y; }
    bool poincon_au_repos() const { return !running_ || running_->kind != Kind::Punch; }
    bool groupe_ouvert() const { return groupe_ouvert_; }
    bool en_flux() const { return streaming_; }
    const Parameters& parameters() const { return params_; }
    const EepromImage& eeprom() const { return settings_.eeprom; }

private:
    enum class Kind { MoveX, MoveY, Punch, Origin };
    enum class Outcome { Done, NotAtRest, CycleFailed, Silent, StepLoss, Lost };

    struct Command {
        Kind kind;
        long long steps = 0; // signed: the direction is in the sign
        Outcome outcome = Outcome::Done;
        // Filled when the command starts.
        double start_ms = 0;
        double end_ms = 0;
        long long from = 0;   // X or Y at the start
        long long target = 0; // X or Y at the end
    };

    struct LfAnswer {
        std::string text;
        bool holds_queue;       // a step-loss value: no command starts before it is sent
        bool ends_halt = false; // the count of a halt: sending it ends the halt
    };

    // The three kinds of frames; the first two return false for a code not theirs.
    bool motion(std::string_view code, long long n);
    bool parameter(std::string_view code, long long n);
    bool fast(std::string_view code, long long n);
    void immediate(std::string_view code, long long n, double now_ms);
    void halt();
    void say_halt();
    bool value_owed() const;
    void enqueue(Kind kind, long long steps);
    Outcome scripted_outcome(Kind kind);
    void start(Command& c, double now_ms);
    void start_beside(double now_ms);
    void cut(Command& c, double now_ms);
    void finish(const Command& c);
    void cancel_all(double now_ms);
    void answer_lone_lf();
    void reply(char letter) { output_ += letter; }
    long long& axis(Kind kind) { return kind == Kind::MoveY ? y_ : x_; }
    double duration_ms(const Command& c) const;

    MachineSettings settings_;
    Parameters params_;
    long long x_ = 0;
    long long y_ = 0;
    bool groupe_ouvert_ = false;
    int eeprom_address_ = 0;

    std::optional<Command> running_;
    // In the streamed mode, the head's move that runs beside the advance running_ (answered
    // after it).
    std::optional<Command> beside_;
    std::deque<Command> queue_;
    // Texts sent on the next lone LFs, oldest first (a step-loss value, the sensors).
    std::deque<LfAnswer> lf_answers_;

    int frames_ = 0;
    int motions_ = 0;
    int punches_ = 0;
    int x_moves_ = 0;
    int on_queries_ = 0;
    int moves_ = 0;           // X moves, Y moves and origin searches
    bool pret_ = true;        // the parameters are there
    unsigned parametres_ = 0; // those received since the last restart
    bool line_dropped_ = false;
    bool eeprom_written_ = false;

    // The fast mode.
    bool version_asked_ = false;
    bool streaming_ = false;
    bool halted_ = false;      // motion frames dropped until the count is taken
    bool halt_unsaid_ = false; // "H" still to say
    bool hung_ = false;        // a command that never answers holds the queue until "ZX"
    long long answered_ = 0;   // commands answered since the count was last taken
    double heard_ms_ = 0;      // when the last frame came

    std::string output_;
    std::vector<Hole> holes_;
};

} // namespace grivo::sim
