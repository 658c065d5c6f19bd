#include "controller.h"

namespace fw {

void sensor_text(uint8_t inputs, char out[5]) {
    for (uint8_t i = 0; i < 5; ++i)
        out[i] = (inputs & (1u << i)) ? 'O' : 'x';
}

void Controller::on_frame(const Frame& f) {
    if (f.lone_lf) {
        if (owed_count_ == 0) return; // an LF outside an exchange (after "rd", after a value)
        board_.send(owed_[0].text, 5);
        if (owed_[0].kind == OwedKind::Count) halted_ = false;
        for (uint8_t i = 1; i < owed_count_; ++i)
            owed_[i - 1] = owed_[i];
        --owed_count_;
        return;
    }
    if (!parameter(f.code, f.number) && !motion(f.code, f.number) && !fast(f.code, f.number))
        immediate(f.code, f.number);
}

bool Controller::parameter(uint16_t c, int32_t n) {
    switch (c) {
    case code('P', 'X'):
        params_.px = n;
        received_ |= got_px;
        break;
    case code('P', 'Y'):
        params_.py = n;
        received_ |= got_py;
        break;
    case code('O', 'X'):
        params_.ox = n;
        received_ |= got_ox;
        break;
    case code('I', 'Z'):
        params_.iz = n;
        received_ |= got_iz;
        break;
    case code('M', 'Z'):
        params_.mz = n;
        received_ |= got_mz;
        break;
    case code('P', 'W'):
        params_.pw = n;
        params_.chopped = true;
        break;
    case code('P', 'w'):
        params_.chopped = false;
        break;
    case code('C', 'P'):
        params_.two_sensors = true;
        received_ |= got_sensors;
        break;
    case code('c', 'p'):
        params_.two_sensors = false;
        received_ |= got_sensors;
        break;
    case code('H', 'X'):
        params_.hx = n;
        break;
    case code('H', 'Y'):
        params_.hy = n;
        break;
    case code('K', 'X'):
        params_.kx = n;
        break;
    case code('K', 'Y'):
        params_.ky = n;
        break;
    default:
        return false;
    }
    return true;
}

bool Controller::motion(uint16_t c, int32_t n) {
    Command cmd;
    switch (c) {
    case code('M', 'X'):
    case code('m', 'X'):
    case code('M', 'x'):
    case code('m', 'x'):
        cmd.kind = Kind::MoveX;
        cmd.half = (c & 0xFF) == 'm';
        cmd.steps = (c >> 8) == 'X' ? n : -n;
        break;
    case code('M', 'Y'):
        cmd.kind = Kind::MoveY;
        cmd.steps = n;
        break;
    case code('C', 'Z'):
        cmd.kind = Kind::PunchAuto;
        break;
    case code('c', 'Z'):
        cmd.kind = Kind::PunchFixed;
        break;
    case code('O', 'R'):
    case code('o', 'R'):
        cmd.kind = Kind::Origin;
        cmd.half = (c & 0xFF) == 'o';
        break;
    default:
        return false;
    }
    if (streaming_) {
        // Halted: the frames the host sent before it saw the halt are not run. Beyond the
        // depth of the version answer: a halt after the command in progress, as for a pause,
        // so that the answers stay in order.
        if (halted_) return true;
        if (queued_ == queue_capacity) {
            halt();
            return true;
        }
    }
    // Not ready (parameters missing since a reset), or a command beyond the queue (the host
    // waits for each reply before its next command, so it never fills): refused at once, as a
    // machine that is not ready refuses, rather than lost without an answer. (A board that
    // streams is ready: a reset leaves the streamed mode.)
    if (!ready() || queued_ == queue_capacity) {
        reply('B');
        return true;
    }
    queue_[(head_ + queued_) % queue_capacity] = cmd;
    ++queued_;
    poll();
    return true;
}

void Controller::immediate(uint16_t c, int32_t n) {
    switch (c) {
    case code('Z', 'X'):
        if (streaming_)
            stop_streaming_at_once();
        else
            cancel_all();
        break;
    case code('O', 'N'):
        reply(ready() && (board_.inputs() & in_punch_up) ? 'A' : 'B');
        break;
    case code('V', 'D'): {
        char text[5];
        sensor_text(board_.sensors_now(), text);
        owe(text, OwedKind::Sensors);
        break;
    }
    case code('A', 'G'):
        group_open_ = true;
        break;
    case code('Z', 'G'):
        group_open_ = false;
        break;
    case code('r', 'd'): {
        int32_t a = n % static_cast<int32_t>(eeprom_size);
        if (a < 0) a += eeprom_size;
        eeprom_address_ = static_cast<uint16_t>(a);
        // The byte itself, whatever it is: the host takes the next character as the value.
        const char byte = static_cast<char>(board_.eeprom_read(eeprom_address_));
        board_.send(&byte, 1);
        break;
    }
    case code('w', 'r'):
        board_.eeprom_write(eeprom_address_, static_cast<uint8_t>(n & 0xFF));
        reply('A');
        break;
    default: // "NU" and unknown frames change nothing
        break;
    }
}

// The frames of the fast mode; false for any other.
bool Controller::fast(uint16_t c, int32_t n) {
    switch (c) {
    case code('Q', 'V'):
        version_asked_ = true;
        board_.send(version_answer, sizeof version_answer);
        break;
    case code('Q', 'S'):
        // An answer while commands are outstanding would mix with theirs: none then.
        if (streaming_ && (busy() || halt_unsaid_)) break;
        if (n == 0) {
            streaming_ = false;
            halted_ = false;
            reply('A');
        } else if (!version_asked_ || !ready() || busy()) {
            reply('B');
        } else {
            streaming_ = true;
            halted_ = false;
            answered_ = 0;
            reply('A');
        }
        break;
    case code('Q', 'P'):
        if (streaming_ && !halted_) halt();
        break;
    case code('Q', 'C'):
        if (streaming_ && halted_ && !halt_unsaid_) {
            char text[5];
            value_text(answered_, text);
            answered_ = 0;
            owe(text, OwedKind::Count);
        }
        break;
    default:
        return false;
    }
    return true;
}

// "ZX" while streaming: the command in progress stops where it is, unanswered and uncounted
// (a command already over keeps its answer), the queue is flushed, then one "H". Nothing more
// when the board is already halted.
void Controller::stop_streaming_at_once() {
    collect();
    if (halted_) return;
    if (running_) {
        board_.cancel();
        running_ = false;
    }
    halt();
}

// The queued commands are dropped; the one in progress, if any, ends as it would have (its
// answer is sent); then "H", once no loss value is owed.
void Controller::halt() {
    queued_ = 0;
    head_ = 0;
    halted_ = true;
    halt_unsaid_ = true;
}

bool Controller::loss_owed() const {
    for (uint8_t i = 0; i < owed_count_; ++i)
        if (owed_[i].kind == OwedKind::Loss) return true;
    return false;
}

// The running command stops where it is and the queued ones are dropped; each is answered "A"
// so that no sender waits for a reply that will not come. A command that was already over gets
// its own reply: a fault it ended on is never turned into "A".
void Controller::cancel_all() {
    collect();
    if (running_) {
        board_.cancel();
        running_ = false;
        reply('A');
    }
    for (; queued_ > 0; --queued_)
        reply('A');
    head_ = 0;
}

void Controller::owe(const char text[5], OwedKind kind) {
    if (owed_count_ == owed_capacity) return; // the host asks for one value at a time
    Owed& o = owed_[owed_count_++];
    for (uint8_t i = 0; i < 5; ++i)
        o.text[i] = text[i];
    o.kind = kind;
}

// The end of the running command, answered with its letter (and its value owed after "D").
bool Controller::collect() {
    if (!running_) return false;
    Outcome o;
    uint32_t value;
    if (!board_.finished(o, value)) return false;
    running_ = false;
    static const char letters[] = {'A', 'B', 'C', 'D'};
    reply(letters[static_cast<uint8_t>(o)]);
    if (o == Outcome::StepLoss) {
        char text[5];
        value_text(value, text);
        owe(text, OwedKind::Loss);
    }
    if (streaming_) {
        ++answered_;
        if (o != Outcome::Done) halt();
    }
    return true;
}

void Controller::poll() {
    collect();
    if (running_ || loss_owed()) return;
    if (halt_unsaid_) {
        halt_unsaid_ = false;
        reply('H');
    }
    if (queued_ == 0) return;
    const Command cmd = queue_[head_];
    head_ = (head_ + 1) % queue_capacity;
    --queued_;
    running_ = true;
    board_.run(cmd, params_);
}

} // namespace fw
