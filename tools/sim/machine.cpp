#include "machine.h"

#include "app/numbers.h"
#include "link/eeprom_reply.h"
#include "link/ramp_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace grivo::sim {

namespace {

// Arguments beyond this magnitude are clamped so that positions and durations stay finite.
constexpr long long argument_limit = 1'000'000'000;

// The number after the two-letter code: "00012" is 12, "-0012" is -12, "xxxxx" (or anything
// without a leading number) is 0.
// The whole number after the two letters of a frame (its leading number; "xxxxx" reads as 0).
long long argument_of(std::string_view frame) {
    std::string_view text = frame.size() > 2 ? frame.substr(2) : std::string_view{};
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    const ScannedNumber n = scan_number(text, {true, '\0', false});
    if (n.too_long) return text.front() == '-' ? -argument_limit : argument_limit;
    return std::clamp(n.integer, -argument_limit, argument_limit);
}

long long sign(long long n) {
    return (n > 0) - (n < 0);
}

// Where an axis stands after `fraction` (0..1) of the way from `from` to `to`, whole steps only.
long long part_way(long long from, long long to, double fraction) {
    return from + static_cast<long long>(std::trunc(static_cast<double>(to - from) * fraction));
}

} // namespace

Machine::Machine(MachineSettings settings) : settings_(std::move(settings)) {}

void Machine::receive(std::string_view frame, double now_ms) {
    if (line_dropped_) return;
    ++frames_;
    if (frames_ == settings_.faults.coupure) {
        line_dropped_ = true;
        return;
    }
    if (frames_ == settings_.faults.redemarrage) {
        redemarre();
        return;
    }
    advance(now_ms);
    heard_ms_ = now_ms;
    if (frame.empty()) {
        answer_lone_lf();
        advance(now_ms);
        return;
    }
    const std::string_view code = frame.substr(0, std::min<std::size_t>(2, frame.size()));
    const long long n = argument_of(frame);
    // "NU" and unknown frames change nothing.
    if (!motion(code, n) && !parameter(code, n) && !fast(code, n)) immediate(code, n, now_ms);
    advance(now_ms);
}

void Machine::redemarre() {
    line_dropped_ = false;
    running_.reset();
    beside_.reset();
    queue_.clear();
    lf_answers_.clear();
    params_ = {};
    pret_ = false;
    parametres_ = 0;
    version_asked_ = streaming_ = halted_ = halt_unsaid_ = false;
    answered_ = 0;
    hung_ = false;
}

Machine::FaultCounts Machine::counts() const {
    return {frames_, motions_, punches_, x_moves_, moves_, on_queries_};
}

void Machine::script_from_now(const FaultScript& f) {
    const auto from_now = [](int k, int done) { return k > 0 ? k + done : 0; };
    FaultScript& s = settings_.faults;
    s = f;
    s.b_mouvement = from_now(f.b_mouvement, motions_);
    s.c_poincon = from_now(f.c_poincon, punches_);
    s.muet_poincon = from_now(f.muet_poincon, punches_);
    s.perte_k = from_now(f.perte_k, x_moves_);
    s.b_on = from_now(f.b_on, on_queries_);
    s.coupure = from_now(f.coupure, frames_);
    s.muet_mouvement = from_now(f.muet_mouvement, moves_);
    s.redemarrage = from_now(f.redemarrage, frames_);
}

FaultScript Machine::faults_to_come() const {
    const auto to_come = [](int k, int done) { return k > done ? k - done : 0; };
    const FaultScript& s = settings_.faults;
    FaultScript f = s;
    f.b_mouvement = to_come(s.b_mouvement, motions_);
    // A run of "C" under way keeps the strokes it has left.
    const int last_c = s.c_poincon + s.c_suite - 1;
    f.c_poincon = s.c_poincon > 0 && last_c > punches_ ? std::max(s.c_poincon - punches_, 1) : 0;
    f.c_suite = f.c_poincon > 0 ? last_c - punches_ - f.c_poincon + 1 : s.c_suite;
    f.muet_poincon = to_come(s.muet_poincon, punches_);
    f.perte_k = to_come(s.perte_k, x_moves_);
    f.b_on = to_come(s.b_on, on_queries_);
    f.coupure = to_come(s.coupure, frames_);
    f.muet_mouvement = to_come(s.muet_mouvement, moves_);
    f.redemarrage = to_come(s.redemarrage, frames_);
    return f;
}

bool Machine::motion(std::string_view code, long long n) {
    static constexpr std::string_view kMotions[] = {"MX", "mX", "Mx", "mx", "MY",
                                                    "CZ", "cZ", "OR", "oR"};
    const bool is_motion =
        std::find(std::begin(kMotions), std::end(kMotions), code) != std::end(kMotions);
    if (is_motion && !pret_) { // never on parameters it does not have
        reply('B');
        return true;
    }
    if (is_motion && streaming_) {
        // Halted: dropped unanswered. Beyond the depth: a halt after the command in progress.
        if (halted_) return true;
        if (queue_.size() >= static_cast<std::size_t>(stream_depth)) {
            halt();
            return true;
        }
    }
    if (code == "MX" || code == "mX")
        enqueue(Kind::MoveX, n);
    else if (code == "Mx" || code == "mx")
        enqueue(Kind::MoveX, -n);
    else if (code == "MY")
        enqueue(Kind::MoveY, n);
    else if (code == "CZ" || code == "cZ")
        enqueue(Kind::Punch, 0);
    else if (code == "OR" || code == "oR")
        enqueue(Kind::Origin, 0);
    else
        return false;
    return true;
}

bool Machine::parameter(std::string_view code, long long n) {
    static constexpr std::string_view kNeeded[] = {"PX", "PY", "OX", "IZ", "MZ"};
    for (std::size_t i = 0; i < std::size(kNeeded); ++i)
        if (code == kNeeded[i]) parametres_ |= 1u << i;
    if (code == "CP" || code == "cp") parametres_ |= 1u << std::size(kNeeded);
    if (parametres_ == (2u << std::size(kNeeded)) - 1) pret_ = true;
    if (code == "PX")
        params_.px = n;
    else if (code == "PY")
        params_.py = n;
    else if (code == "OX")
        params_.ox = n;
    else if (code == "IZ")
        params_.iz = n;
    else if (code == "MZ")
        params_.mz = n;
    else if (code == "PW") {
        params_.pw = n;
        params_.impulsions_hachees = true;
    } else if (code == "Pw")
        params_.impulsions_hachees = false;
    else if (code == "CP")
        params_.deux_capteurs = true;
    else if (code == "cp")
        params_.deux_capteurs = false;
    else if (settings_.mode_rapide && code == "HX")
        params_.hx = n;
    else if (settings_.mode_rapide && code == "HY")
        params_.hy = n;
    else if (settings_.mode_rapide && code == "KX")
        params_.kx = n;
    else if (settings_.mode_rapide && code == "KY")
        params_.ky = n;
    else if (settings_.mode_rapide && code == "QT")
        params_.qt = n;
    else
        return false;
    return true;
}

// The fast mode's frames, as our firmware answers them; false for any other frame, and for
// every frame without mode_rapide.
bool Machine::fast(std::string_view code, long long n) {
    if (!settings_.mode_rapide) return false;
    const bool idle = !running_ && queue_.empty();
    if (code == "QV") {
        version_asked_ = true;
        output_ += "#G1";
        output_ += digit_pattern(stream_depth, 2);
    } else if (code == "QS") {
        if (streaming_ && (!idle || halt_unsaid_)) return true; // an answer would mix
        if (n == 0) {
            streaming_ = halted_ = false;
            reply('A');
        } else if (!version_asked_ || !idle) {
            reply('B');
        } else {
            streaming_ = true;
            halted_ = false;
            answered_ = 0;
            reply('A');
        }
    } else if (code == "QP") {
        if (streaming_ && !halted_) halt();
    } else if (code == "QC") {
        if (streaming_ && halted_ && !halt_unsaid_) {
            lf_answers_.push_back({digit_pattern(static_cast<double>(answered_), 5), false, true});
            answered_ = 0;
        }
    } else {
        return false;
    }
    return true;
}

// The queued commands are dropped; the one in progress ends as it would have; then "H", once
// no loss value is owed.
void Machine::halt() {
    queue_.clear();
    halted_ = true;
    halt_unsaid_ = true;
}

bool Machine::value_owed() const {
    return std::any_of(lf_answers_.begin(), lf_answers_.end(),
                       [](const LfAnswer& a) { return a.holds_queue; });
}

void Machine::say_halt() {
    if (!halt_unsaid_ || running_ || value_owed()) return;
    halt_unsaid_ = false;
    reply('H');
}

void Machine::immediate(std::string_view code, long long n, double now_ms) {
    if (code == "ZX" && streaming_) {
        advance(now_ms); // a command already over keeps its answer
        if (halted_) return;
        if (running_) { // cut where it stands, unanswered and uncounted
            cut(*running_, now_ms);
            running_.reset();
        }
        if (beside_) { // the head's move beside the advance, with it
            cut(*beside_, now_ms);
            beside_.reset();
        }
        hung_ = false;
        halt();
        say_halt();
    } else if (code == "ZX")
        cancel_all(now_ms);
    else if (code == "ON")
        reply(++on_queries_ <= settings_.faults.b_on || !pret_ ? 'B' : 'A');
    else if (code == "VD")
        lf_answers_.push_back({settings_.capteurs, false});
    else if (code == "AG")
        groupe_ouvert_ = true;
    else if (code == "ZG")
        groupe_ouvert_ = false;
    else if (code == "rd") {
        eeprom_address_ = static_cast<int>(((n % 1024) + 1024) % 1024);
        // The byte itself, whatever it is, a reply letter included.
        output_ += link::eeprom_reply(settings_.eeprom[eeprom_address_]);
    } else if (code == "wr") {
        settings_.eeprom[eeprom_address_] = static_cast<std::uint8_t>(n & 0xFF);
        eeprom_written_ = true;
        reply('A');
    }
}

// Ends the commands whose time is over and starts the queued ones, each at the end of the one
// before it (or now when the machine was idle); a command of no duration ends at once. In the
// streamed mode the head's move queued right after an advance runs beside it, from when both
// are there, and is answered after it; the next command starts once both are over.
void Machine::advance(double now_ms) {
    double t = now_ms;
    for (;;) {
        if (running_) {
            start_beside(std::max(t, running_->start_ms));
            if (running_->end_ms > now_ms) return;
            const Command done = *running_;
            running_.reset();
            finish(done);
            t = done.end_ms;
            if (beside_) {
                running_ = *beside_;
                beside_.reset();
                running_->end_ms = std::max(running_->end_ms, t);
            }
            continue;
        }
        say_halt();
        if (hung_ || value_owed() || queue_.empty()) return;
        if (streaming_ && !halted_ && t - heard_ms_ >= stream_silence_ms) {
            // Nothing from the host for too long: the queued commands are not run.
            halt();
            continue;
        }
        Command c = queue_.front();
        queue_.pop_front();
        start(c, t);
        running_ = c;
    }
}

void Machine::start_beside(double now_ms) {
    if (!streaming_ || halted_ || beside_ || queue_.empty()) return;
    if (running_->kind != Kind::MoveY || running_->outcome != Outcome::Done) return;
    if (queue_.front().kind != Kind::MoveX) return;
    Command c = queue_.front();
    queue_.pop_front();
    start(c, now_ms);
    beside_ = c;
}

// A command stopped where it stands.
void Machine::cut(Command& c, double now_ms) {
    const double span = c.end_ms - c.start_ms;
    const double fraction = span > 0 ? std::clamp((now_ms - c.start_ms) / span, 0.0, 1.0) : 1.0;
    if (c.kind != Kind::Punch) axis(c.kind) = part_way(c.from, c.target, fraction);
}

std::optional<double> Machine::next_deadline() const {
    if (!running_) return std::nullopt;
    return running_->end_ms;
}

std::string Machine::take_output() {
    return std::exchange(output_, {});
}

std::vector<Hole> Machine::take_holes() {
    return std::exchange(holes_, {});
}

bool Machine::take_eeprom_written() {
    return std::exchange(eeprom_written_, false);
}

void Machine::enqueue(Kind kind, long long steps) {
    Command c{kind, steps};
    c.outcome = scripted_outcome(kind);
    queue_.push_back(c);
}

// The fault counters count frames in arrival order; the fault shows when the command is served.
Machine::Outcome Machine::scripted_outcome(Kind kind) {
    const FaultScript& f = settings_.faults;
    const bool b = ++motions_ == f.b_mouvement;
    bool c = false, silent = false, loss = false;
    if (kind == Kind::Punch) {
        ++punches_;
        c = f.c_poincon > 0 && punches_ >= f.c_poincon && punches_ < f.c_poincon + f.c_suite;
        silent = punches_ == f.muet_poincon;
    }
    if (kind == Kind::MoveX) loss = ++x_moves_ == f.perte_k;
    const bool lost = kind != Kind::Punch && ++moves_ == f.muet_mouvement;
    if (lost) return Outcome::Lost;
    if (b) return Outcome::NotAtRest;
    if (silent) return Outcome::Silent;
    if (c) return Outcome::CycleFailed;
    if (loss) return Outcome::StepLoss;
    return Outcome::Done;
}

void Machine::start(Command& c, double now_ms) {
    c.start_ms = now_ms;
    c.from = axis(c.kind);
    if (c.outcome == Outcome::NotAtRest || c.outcome == Outcome::Lost) { // nothing moves
        c.end_ms = now_ms;
        c.target = c.from;
        return;
    }
    c.end_ms = now_ms + duration_ms(c);
    switch (c.kind) {
    case Kind::MoveX:
        c.target = c.from + c.steps;
        if (c.outcome == Outcome::StepLoss)
            c.target -= sign(c.steps) * settings_.faults.perte_v; // ends short of the target
        break;
    case Kind::MoveY:
        c.target = c.from + c.steps;
        break;
    case Kind::Origin:
        c.target = params_.ox;
        break;
    case Kind::Punch:
        c.target = c.from;
        break;
    }
}

double Machine::duration_ms(const Command& c) const {
    const auto non_negative = [](long long v) { return static_cast<double>(std::max(v, 0LL)); };
    double ms = 0;
    switch (c.kind) {
    case Kind::MoveX:
        ms = link::duree_mouvement_us(
                 c.steps, {non_negative(params_.px), double(params_.hx), double(params_.kx)}) /
             1000.0;
        break;
    case Kind::MoveY:
        ms = link::duree_mouvement_us(
                 c.steps, {non_negative(params_.py), double(params_.hy), double(params_.ky)}) /
             1000.0;
        break;
    case Kind::Origin:
        ms = std::fabs(double(x_)) * non_negative(params_.px) / 1000.0;
        break;
    case Kind::Punch:
        ms = non_negative(params_.iz) + non_negative(params_.mz);
        if (streaming_) ms += non_negative(params_.qt);
        break;
    }
    return ms * std::max(settings_.vitesse, 0.0);
}

void Machine::finish(const Command& c) {
    axis(c.kind) = c.target;
    if (streaming_) {
        if (c.outcome == Outcome::Silent) {
            hung_ = true; // never answered: nothing more runs, the host's watchdog sees it
            return;
        }
        ++answered_;
        if (c.outcome != Outcome::Done) halt();
    }
    switch (c.outcome) {
    case Outcome::Done:
        if (c.kind == Kind::Punch) holes_.push_back({x_, y_});
        reply('A');
        break;
    case Outcome::CycleFailed:
        reply('C');
        break; // the stroke failed: no hole
    case Outcome::Silent:
        break; // the stroke hangs: no hole, no reply
    case Outcome::Lost:
        break; // the frame never reached the motors: nothing moved, no reply
    case Outcome::StepLoss:
        reply('D');
        lf_answers_.push_back({digit_pattern(settings_.faults.perte_v, 5), true});
        break;
    case Outcome::NotAtRest:
        reply('B');
        break;
    }
}

// The running command stops where it is and every queued one is dropped; each is answered "A"
// so that no sender waits for a reply that will not come.
void Machine::cancel_all(double now_ms) {
    if (running_) {
        const Command& c = *running_;
        const double span = c.end_ms - c.start_ms;
        const double fraction = span > 0 ? std::clamp((now_ms - c.start_ms) / span, 0.0, 1.0) : 1.0;
        if (c.kind != Kind::Punch) axis(c.kind) = part_way(c.from, c.target, fraction);
        running_.reset();
        reply('A');
    }
    for (std::size_t i = 0; i < queue_.size(); ++i)
        reply('A');
    queue_.clear();
}

// A lone LF asks for the oldest value owed; outside an exchange it is ignored (this also takes
// the LF the host sends after a step-loss value or after an EEPROM read reply).
void Machine::answer_lone_lf() {
    if (lf_answers_.empty()) return;
    output_ += lf_answers_.front().text;
    if (lf_answers_.front().ends_halt) halted_ = false;
    lf_answers_.pop_front();
    say_halt();
}

} // namespace grivo::sim
