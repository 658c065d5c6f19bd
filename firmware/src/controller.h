#pragma once
// The controller: turns received frames into parameter changes, queued machine commands and
// replies, as the host expects them. Motion commands run one at a time in arrival order; every
// other frame acts at once, also while a command runs. Pure logic over a Board.
//
// After a reset the controller holds the design defaults, never the operator's values: until
// the host has sent PX, PY, OX, IZ, MZ and CP or cp again it answers "ON" with "B" (not ready)
// and refuses every motion command with "B", so that nothing moves on parameters nobody chose.
// (The chopped pulses are off after a reset, which is what a host that sends neither "PW" nor
// "Pw" means.)
//
// "ZX" stops the running command (a ramped move along its ramp, so that the motor stops where
// the pulses leave it) and drops the queued ones; in the plain mode each is answered "A" (over,
// not done), the running one once it has stopped. Every value asked for is answered on a lone
// LF, in order, or refused with "B" at once when no place is left for it.
//
// The fast mode, for a host that asked "QV" and had our answer: ramp parameters (HX, HY, KX,
// KY) and the streamed mode ("QS00001"), where the host keeps several commands queued. There
// each command is answered in order, as in the plain mode; any answer but "A" stops the board:
// the queue is flushed, the board is halted and says "H" once no loss value is owed. "QP"
// (pause) halts it after the command in progress, "ZX" at once. While halted, motion frames
// are dropped unanswered; "QC" then owes the number of commands answered since the count was
// last taken, and the lone LF that takes it ends the halt. "QY" owes the motor steps of the
// last Y advance (those it made before "ZX" stopped it). A stream that has heard no byte from
// the host for silence_limit_ms while commands are queued halts after the command in progress,
// as after "QP" (the host keeps it going with its keep-alive, "QL"): a host that died leaves the
// machine within what it last knew. A reset leaves the fast mode and forgets the ramps.
// firmware/README.md has the whole contract.

#include "motion.h"
#include "protocol.h"

#include <stdint.h>

namespace fw {

// What the controller needs of the board around it.
class Board {
public:
    virtual void send(const char* bytes, uint8_t count) = 0;
    // The sensor levels believed now (each read the same several times in a row).
    virtual uint8_t inputs() = 0;
    // The sensor levels as they read this instant, for a sensor report.
    virtual uint8_t sensors_now() = 0;
    // Starts a command on the motion timer; the board reports its end through finished().
    virtual void run(const Command& c, const Params& p) = 0;
    // True once the command started by run() is over, with its outcome and value.
    virtual bool finished(Outcome& outcome, uint32_t& value) = 0;
    // Stops the running command (Motion::stop): at once, or along its ramp; finished() reports
    // its end either way. False when it was over already (its own end is reported).
    virtual bool stop() = 0;
    // The same for a second planner, the advance's in the streamed mode: it runs a Y move
    // beside the head's moves that follow it (its own outputs only; the punch taken as at rest
    // when the first planner's last stroke saw it so).
    virtual void run_y(const Command& c, const Params& p) = 0;
    virtual bool finished_y(Outcome& outcome, uint32_t& value) = 0;
    virtual bool stop_y() = 0;
    virtual uint8_t eeprom_read(uint16_t address) = 0;
    virtual void eeprom_write(uint16_t address, uint8_t value) = 0;
    // A disk is wired on the Y motor (to the spare input; the board's strap says so).
    virtual bool y_disk() { return false; }

protected:
    ~Board() = default;
};

constexpr uint16_t eeprom_size = 1024;
// A stream halts after the command in progress when no byte came from the host for this long
// while commands are queued (the host's keep-alive comes every 200 ms).
constexpr uint16_t silence_limit_ms = 1500;
// The count of a halt is counted in 32 bits and answered as its last five digits: the host,
// which knows how many answers it received, tells 100,005 from 5.
constexpr uint32_t count_modulus = 100000;
constexpr uint8_t queue_capacity = 8;
// Values owed at once, at most (the sensor reports asked in a row count as one); the last
// place is kept for a step-loss value.
constexpr uint8_t owed_capacity = 4;
// The answer to "QV": ours ("#G"), the fast mode's version, then the number of commands a host
// may keep outstanding in the streamed mode (two digits). The version is 1 on a board without a
// Y disk, 2 on one with it (the frames of 1, and "QW" watches the Y disk): a host that reads
// any digit as a version still takes the answer as ours.
constexpr char version_plain = '1';
constexpr char version_y_disk = '2';
constexpr char version_answer[5] = {'#', 'G', version_plain, '0',
                                    static_cast<char>('0' + queue_capacity)};
static_assert(queue_capacity < 10, "one digit of the version answer");

class Controller {
public:
    explicit Controller(Board& board) : board_(board) {}

    void on_frame(const Frame& f);
    // Collects the end of the running command and starts the next one; call it often.
    void poll();
    // A byte came from the host at `now_ms` (the board's millisecond clock).
    void heard(uint16_t now_ms) { heard_ms_ = now_ms; }
    // The stream's watch of the line, with the clock: call it often (after poll).
    void watch_line(uint16_t now_ms);

    bool busy() const { return running_ || y_running_ || queued_ > 0; }
    bool group_open() const { return group_open_; }
    const Params& params() const { return params_; }
    // Every parameter the host must send after a reset has come.
    bool ready() const { return received_ == all_parameters; }
    bool streaming() const { return streaming_; }
    bool halted() const { return halted_; }

private:
    enum class OwedKind : uint8_t {
        Sensors, // read when the LF that takes them comes; `reports` of them in a row
        Loss,    // a step-loss value: no command starts, no "H" is said, before the host took it
        Count,   // the count of a halt: the LF that takes it ends the halt
        Value,   // any other value ("QY")
    };
    struct Owed {
        char text[5];
        OwedKind kind;
        uint8_t reports;
    };

    // The parameters a reset loses, one bit each.
    enum : uint8_t {
        got_px = 1 << 0,
        got_py = 1 << 1,
        got_ox = 1 << 2,
        got_iz = 1 << 3,
        got_mz = 1 << 4,
        got_sensors = 1 << 5,
        all_parameters = 0x3F,
    };

    bool parameter(uint16_t c, int32_t n);
    bool motion(uint16_t c, int32_t n);
    bool fast(uint16_t c, int32_t n);
    void immediate(uint16_t c, int32_t n);
    bool collect();
    void answer(Kind kind, Outcome o, uint32_t value, bool stopped);
    bool start_next();
    void stop_running();
    void cancel_all();
    void answer_cancelled();
    void stop_streaming_at_once();
    void halt();
    bool loss_owed() const;
    void owe(const char text[5], OwedKind kind);
    void owe_sensors();
    bool room_to_owe();
    void pay_owed();
    void reply(char letter) { board_.send(&letter, 1); }

    Board& board_;
    Params params_;
    Command queue_[queue_capacity];
    uint8_t head_ = 0;
    uint8_t queued_ = 0;
    bool running_ = false;
    Kind running_kind_ = Kind::MoveX;
    // The streamed mode's advance, on the second planner: the head's moves queued after it run
    // beside it, and are answered after it.
    bool y_running_ = false;
    bool y_stopping_ = false;
    // "ZX" stopped the running command: it is over, not done, once the board reports its end
    // (along its ramp, it may take a while); the queued commands it cancelled are answered
    // after it (the plain mode's "A"s).
    bool stopping_ = false;
    uint16_t cancelled_ = 0;
    uint32_t y_made_ = 0; // the motor steps of the last Y advance, whole or stopped
    Owed owed_[owed_capacity];
    uint8_t owed_count_ = 0;
    bool group_open_ = false;
    uint8_t received_ = 0;
    uint16_t eeprom_address_ = 0;

    // The fast mode.
    bool version_asked_ = false; // "QV" answered since the reset
    bool streaming_ = false;
    bool halted_ = false;      // stopped: motion frames are dropped until the count is taken
    bool halt_unsaid_ = false; // the "H" of the halt is still to send
    uint32_t answered_ = 0;    // commands answered since the count was last taken
    uint16_t heard_ms_ = 0;    // when the last byte came from the host
};

// The five characters of a sensor report: punch down, punch up, linear, rotary, spare; "O"
// for an uncovered sensor (input high), "x" for a covered one.
void sensor_text(uint8_t inputs, char out[5]);

} // namespace fw
