#include "link/stream_ledger.h"

#include "link/fast_mode.h"

#include <utility>

namespace grivo::link {

std::size_t LedgerReport::answered() const {
    std::size_t n = 0;
    while (n < entries.size() && entries[n].fate == Fate::Answered)
        ++n;
    return n;
}

// A depth below 1 becomes 1, otherwise can_send() would stay false, or a negative depth would turn
// huge in its unsigned cast.
StreamLedger::StreamLedger(int depth) : depth_(depth < 1 ? 1 : depth) {}

std::size_t StreamLedger::outstanding() const {
    return entries_.size() - answered_;
}

bool StreamLedger::outstanding(std::string_view code) const {
    for (std::size_t i = answered_; i < entries_.size(); ++i)
        if (std::string_view(entries_[i].frame).substr(0, code.size()) == code) return true;
    return false;
}

bool StreamLedger::can_send(std::size_t n) const {
    return !stopping_ && !halted_ && outstanding() + n <= static_cast<std::size_t>(depth_);
}

bool StreamLedger::idle() const {
    return !stopping_ && !halted_ && outstanding() == 0;
}

void StreamLedger::sent(std::string frame, long long tag) {
    entries_.push_back({std::move(frame), tag, 0, Fate::Outstanding});
}

void StreamLedger::pause() {
    stopping_ = true;
}

void StreamLedger::cancel() {
    stopping_ = true;
    cancelled_ = true;
}

LedgerReceived StreamLedger::received(char c) {
    if (c == kHalt) {
        if (halted_) return {};
        halted_ = true;
        return {LedgerEvent::Halt, nullptr};
    }
    // After a fault the board answers nothing more before its "H".
    const bool letter = c == 'A' || c == 'B' || c == 'C' || c == 'D';
    if (!letter || halted_ || faulted_ || outstanding() == 0) return {};
    // The entry pointer handed back points into the deque: later sent() calls leave it valid,
    // close() does not.
    StreamEntry& e = entries_[answered_++];
    e.answer = c;
    e.fate = Fate::Answered;
    if (c == 'A') return {LedgerEvent::Answer, &e};
    stopping_ = true;
    faulted_ = true;
    return {LedgerEvent::Fault, &e};
}

// The board's count is its last five digits; fewer than 100,000 answers are ever lost between
// two counts (at most the depth outstanding), so that matching them is exact.
LedgerReport StreamLedger::counted(long long count) {
    const long long mine = static_cast<long long>(answered_ % kCountModulus);
    return close(halted_ && count == mine);
}

LedgerReport StreamLedger::lost() {
    return close(false);
}

// The entries not answered: after an exact count, flushed, the first one cut when a "ZX"
// (and no fault) stopped the board; otherwise nobody can say.
LedgerReport StreamLedger::close(bool exact) {
    LedgerReport r;
    r.exact = exact;
    // With five sent, two answered, then "ZX" and a count of 2, the third is Cut, the last two
    // Flushed; a count of 3 makes all three Unknown.
    bool cut = exact && cancelled_ && !faulted_;
    for (std::size_t i = answered_; i < entries_.size(); ++i) {
        Fate& f = entries_[i].fate;
        if (!exact)
            f = Fate::Unknown;
        else if (cut)
            f = Fate::Cut;
        else
            f = Fate::Flushed;
        cut = false;
    }
    r.entries.assign(entries_.begin(), entries_.end());
    entries_.clear();
    answered_ = 0;
    stopping_ = halted_ = faulted_ = cancelled_ = false;
    return r;
}

} // namespace grivo::link
