#pragma once
// The controller: turns received frames into parameter changes, queued machine commands and
// replies, as the host expects them. Motion commands run one at a time in arrival order; every
// other frame acts at once, also while a command runs. Pure logic over a Board.

#include "motion.h"
#include "protocol.h"

#include <stdint.h>

namespace fw {

// What the controller needs of the board around it.
class Board {
public:
    virtual void send(const char* bytes, uint8_t count) = 0;
    virtual uint8_t inputs() = 0;
    // Starts a command on the motion timer; the board reports its end through finished().
    virtual void run(const Command& c, const Params& p) = 0;
    // True once the command started by run() is over, with its outcome and value.
    virtual bool finished(Outcome& outcome, uint32_t& value) = 0;
    // Stops the running command at once.
    virtual void cancel() = 0;
    virtual uint8_t eeprom_read(uint16_t address) = 0;
    virtual void eeprom_write(uint16_t address, uint8_t value) = 0;

protected:
    ~Board() = default;
};

constexpr uint16_t eeprom_size = 1024;
constexpr uint8_t queue_capacity = 8;
constexpr uint8_t owed_capacity = 4;

class Controller {
public:
    explicit Controller(Board& board) : board_(board) {}

    void on_frame(const Frame& f);
    // Collects the end of the running command and starts the next one; call it often.
    void poll();

    bool busy() const { return running_ || queued_ > 0; }
    bool group_open() const { return group_open_; }
    const Params& params() const { return params_; }

private:
    struct Owed {
        char text[5];
        bool holds_queue; // a step-loss value: no command starts before the host took it
    };

    bool parameter(uint16_t c, int32_t n);
    bool motion(uint16_t c, int32_t n);
    void immediate(uint16_t c, int32_t n);
    void cancel_all();
    void owe(const char text[5], bool holds_queue);
    void reply(char letter) { board_.send(&letter, 1); }

    Board& board_;
    Params params_;
    Command queue_[queue_capacity];
    uint8_t head_ = 0;
    uint8_t queued_ = 0;
    bool running_ = false;
    Owed owed_[owed_capacity];
    uint8_t owed_count_ = 0;
    bool group_open_ = false;
    uint16_t eeprom_address_ = 0;
};

// The five characters of a sensor report: punch down, punch up, linear, rotary, spare; "O"
// for an uncovered sensor (input high), "x" for a covered one.
void sensor_text(uint8_t inputs, char out[5]);

} // namespace fw
