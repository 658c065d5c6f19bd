#include "controller.h"

namespace fw {

void sensor_text(uint8_t inputs, char out[5]) {
    for (uint8_t i = 0; i < 5; ++i)
        out[i] = (inputs & (1u << i)) ? 'O' : 'x';
}

void Controller::on_frame(const Frame& f) {
    if (f.lone_lf) {
        pay_owed();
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
    case code('Q', 'T'):
        params_.settle_ms = n;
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
    case code('V', 'D'):
        owe_sensors();
        break;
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
    case code('Q', 'V'): {
        version_asked_ = true;
        char answer[sizeof version_answer];
        for (uint8_t i = 0; i < sizeof answer; ++i)
            answer[i] = version_answer[i];
        if (board_.y_disk()) answer[2] = version_y_disk;
        board_.send(answer, sizeof answer);
        break;
    }
    case code('Q', 'W'):
        // The Y disk's watch, for a host that knows the board has one (its version answer).
        params_.watch_y = n != 0 && board_.y_disk();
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
        if (streaming_ && halted_ && !halt_unsaid_ && room_to_owe()) {
            char text[5];
            value_text(answered_ % count_modulus, text);
            answered_ = 0;
            owe(text, OwedKind::Count);
        }
        break;
    case code('Q', 'L'):
        break; // the host's keep-alive: its bytes are what counts (heard)
    case code('Q', 'Y'):
        if (room_to_owe()) {
            char text[5];
            value_text(y_made_, text);
            owe(text, OwedKind::Value);
        }
        break;
    default:
        return false;
    }
    return true;
}

// "ZX" while streaming: the command in progress stops (along its ramp when it runs faster than
// its start speed), unanswered and uncounted (a command already over keeps its answer), the
// queue is flushed, then one "H" once it has stopped. Nothing more when the board is already
// halted.
void Controller::stop_streaming_at_once() {
    collect();
    if (halted_) return;
    stop_running();
    halt();
}

// The running command is stopped: its end is collected as any command's, but answered as a
// stopped one (collect()).
void Controller::stop_running() {
    if (y_running_ && !y_stopping_) {
        y_stopping_ = board_.stop_y();
        // The head's move beside the advance is cut with it, even one already over: its
        // answer would come after the advance's, which a cut command never gets.
        if (running_) {
            board_.stop();
            stopping_ = true;
        }
    }
    if (running_ && !stopping_) stopping_ = board_.stop(); // over already: its answer stands
    collect();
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

// The running command stops (along its ramp when it runs faster than its start speed) and the
// queued ones are dropped; each is answered "A", the running one once it has stopped, the
// queued ones after it, so that no sender waits for a reply that will not come. "A" says that
// the command is over, not that it was done. A command that was already over gets its own
// reply: a fault it ended on is never turned into "A".
void Controller::cancel_all() {
    collect();
    cancelled_ = static_cast<uint16_t>(cancelled_ + queued_);
    queued_ = 0;
    head_ = 0;
    stop_running();
    if (!running_) answer_cancelled();
}

void Controller::answer_cancelled() {
    for (; cancelled_ > 0; --cancelled_)
        reply('A');
}

// A value asked for ("VD", "QC", "QY") has a place while one more is left for a step-loss value
// (at most one is owed: no command starts before the host took it). Otherwise it is refused
// with "B" at once: never dropped without an answer.
bool Controller::room_to_owe() {
    if (owed_count_ + 1 < owed_capacity) return true;
    reply('B');
    return false;
}

void Controller::owe(const char text[5], OwedKind kind) {
    Owed& o = owed_[owed_count_++];
    for (uint8_t i = 0; i < 5; ++i)
        o.text[i] = text[i];
    o.kind = kind;
    o.reports = 1;
}

// Sensor reports asked in a row are one place: each is read when its LF comes.
void Controller::owe_sensors() {
    if (owed_count_ > 0) {
        Owed& last = owed_[owed_count_ - 1];
        if (last.kind == OwedKind::Sensors && last.reports < 0xFF) {
            ++last.reports;
            return;
        }
    }
    if (!room_to_owe()) return;
    owed_[owed_count_].kind = OwedKind::Sensors;
    owed_[owed_count_].reports = 1;
    ++owed_count_;
}

// A lone LF: the first value owed, if any (an LF outside an exchange, after "rd" or after a
// value, finds none).
void Controller::pay_owed() {
    if (owed_count_ == 0) return;
    Owed& o = owed_[0];
    if (o.kind == OwedKind::Sensors) {
        char text[5];
        sensor_text(board_.sensors_now(), text);
        board_.send(text, 5);
        if (--o.reports > 0) return;
    } else {
        board_.send(o.text, 5);
        if (o.kind == OwedKind::Count) halted_ = false;
    }
    for (uint8_t i = 1; i < owed_count_; ++i)
        owed_[i - 1] = owed_[i];
    --owed_count_;
}

// The end of the running commands, answered with their letters (and the value owed after "D"),
// in the order they came: the advance first, then the head's move that ran beside it.
bool Controller::collect() {
    Outcome o;
    uint32_t value;
    bool any = false;
    if (y_running_ && board_.finished_y(o, value)) {
        y_running_ = false;
        const bool stopped = y_stopping_;
        y_stopping_ = false;
        answer(Kind::MoveY, o, value, stopped);
        any = true;
    }
    if (running_ && !y_running_ && board_.finished(o, value)) {
        running_ = false;
        const bool stopped = stopping_;
        stopping_ = false;
        answer(running_kind_, o, value, stopped);
        any = true;
    }
    return any;
}

void Controller::answer(Kind kind, Outcome o, uint32_t value, bool stopped) {
    // A watched advance answered "D" gives its loss as its value, not the steps it made.
    if (kind == Kind::MoveY && o != Outcome::StepLoss) y_made_ = value;
    if (stopped) {
        // Stopped by "ZX": the plain mode answers it "A" (the host searches the origin again),
        // then the queued commands it cancelled; the streamed mode leaves it unanswered and
        // uncounted.
        if (!streaming_) {
            reply('A');
            answer_cancelled();
        }
        return;
    }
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
}

// Nothing from the host for too long while commands are queued: it may have died, so nothing
// more starts; the command in progress ends and is answered, then "H", and the count is owed as
// after any halt.
void Controller::watch_line(uint16_t now_ms) {
    if (!streaming_ || halted_ || queued_ == 0) return;
    if (static_cast<uint16_t>(now_ms - heard_ms_) < silence_limit_ms) return;
    halt();
    poll();
}

void Controller::poll() {
    for (;;) {
        collect();
        if (loss_owed()) return;
        if (halt_unsaid_ && !running_ && !y_running_) {
            halt_unsaid_ = false;
            reply('H');
        }
        if (!start_next()) return;
    }
}

// The next command queued, when it may start now: on an idle board; in the streamed mode
// also a head's move while an advance runs (the punch is at rest: the advance and the move to
// the next hole together). A stroke or an origin search waits for both.
bool Controller::start_next() {
    if (queued_ == 0) return false;
    const Command cmd = queue_[head_];
    const bool idle = !running_ && !y_running_;
    const bool beside = streaming_ && y_running_ && !running_ && cmd.kind == Kind::MoveX;
    if (!idle && !beside) return false;
    head_ = (head_ + 1) % queue_capacity;
    --queued_;
    // The settle time before a stroke is the streamed mode's.
    Params p = params_;
    if (!streaming_) p.settle_ms = 0;
    // (A Y move its disk watches runs on the first planner, which keeps that disk's place, one
    // command at a time: its "D" would come with a move beside it still to answer.)
    if (streaming_ && cmd.kind == Kind::MoveY && !params_.watch_y) {
        y_running_ = true;
        board_.run_y(cmd, p);
        return true;
    }
    running_ = true;
    running_kind_ = cmd.kind;
    board_.run(cmd, p);
    return true;
}

} // namespace fw
