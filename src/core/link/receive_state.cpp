/*
 * Keeps received bytes in one string with a read index, head_, that deliveries move forward.
 * received appends and may erase the delivered front; a delivery turns bytes into flags or a
 * DataValue, depending on DataMode. The last_from_ and last_to_ indexes mark what the latest
 * delivery applied, so they must be reset whenever the string is shortened.
 */
#include "link/receive_state.h"

#include <algorithm>
#include <utility>

namespace grivo::link {

namespace {
constexpr std::size_t value_length = 5;

unsigned flag_of(char c) {
    switch (c) {
    case 'A':
        return grivo::ReplyA;
    case 'B':
        return grivo::ReplyB;
    case 'C':
        return grivo::ReplyC;
    case 'D':
        return grivo::ReplyD;
    default:
        return grivo::ReplyOtherFlag;
    }
}
} // namespace

void ReceiveState::received(std::string_view bytes) {
    // With 65530 bytes waiting, room is 6: of 10 new bytes, 6 are kept and 4 counted as dropped.
    const std::size_t room = kMostQueued - std::min(kMostQueued, queued());
    const std::size_t kept = std::min(room, bytes.size());
    if (kept > 0) {
        compact();
        queue_.append(bytes.data(), kept);
    }
    dropped_ += bytes.size() - kept;
}

// Waiting for this proportion means an erase never moves more bytes than it removes, so many small
// deliveries stay cheap.
void ReceiveState::compact() {
    // The delivered part goes once it is at least as long as what waits.
    if (head_ == 0 || head_ < queue_.size() - head_) return;
    queue_.erase(0, head_);
    head_ = last_from_ = last_to_ = 0;
}

// Flags, DataValue and both counters are left as they are; the discarded bytes are not counted as
// dropped.
void ReceiveState::discard_queued() {
    queue_.clear();
    head_ = last_from_ = last_to_ = 0;
}

bool ReceiveState::can_deliver() const {
    // While DataReady is set, further bytes stay queued, so an unread DataValue is not
    // overwritten.
    if (DataMode) return !DataReady && queued() >= value_length;
    return queued() > 0;
}

void ReceiveState::apply(char c, unsigned awaited) {
    delivered_ = c;
    // Wiping first leaves exactly one flag set after each character.
    ReplyA = ReplyB = ReplyC = ReplyD = ReplyOther = false;
    const unsigned f = flag_of(c);
    switch (f) {
    case grivo::ReplyA:
        ReplyA = true;
        break;
    case grivo::ReplyB:
        ReplyB = true;
        break;
    case grivo::ReplyC:
        ReplyC = true;
        break;
    case grivo::ReplyD:
        ReplyD = true;
        break;
    default:
        ReplyChar = c;
        ReplyOther = true;
        if (!(awaited & grivo::ReplyOtherFlag)) ++stray_;
        break;
    }
}

bool ReceiveState::deliver_one() {
    if (!can_deliver()) return false;
    if (DataMode) {
        DataValue.assign(queue_, head_, value_length);
        head_ += value_length;
        // An empty range makes last_delivered return nothing after a data event.
        last_from_ = last_to_ = head_;
        DataReady = true;
        return true;
    }
    // One character: nothing else is awaited meanwhile.
    last_from_ = head_;
    // The full mask counts every flag as awaited, so this character is never counted as stray.
    apply(queue_[head_++], ~0u);
    last_to_ = head_;
    return true;
}

bool ReceiveState::deliver_until(unsigned awaited) {
    if (!can_deliver()) return false;
    if (DataMode) return deliver_one();
    last_from_ = head_;
    while (head_ < queue_.size()) {
        const char c = queue_[head_++];
        apply(c, awaited);
        // With "xAB" queued and ReplyA awaited, x and A are applied and B stays for the next
        // delivery; x adds one to the stray count.
        if (flag_of(c) & awaited) break;
    }
    last_to_ = head_;
    return true;
}

void ReceiveState::clear(unsigned flags) {
    if (flags & grivo::ReplyA) ReplyA = false;
    if (flags & grivo::ReplyB) ReplyB = false;
    if (flags & grivo::ReplyC) ReplyC = false;
    if (flags & grivo::ReplyD) ReplyD = false;
    if (flags & grivo::ReplyOtherFlag) ReplyOther = false;
}

bool ReceiveState::any(unsigned flags) const {
    return ((flags & grivo::ReplyA) && ReplyA) || ((flags & grivo::ReplyB) && ReplyB) ||
           ((flags & grivo::ReplyC) && ReplyC) || ((flags & grivo::ReplyD) && ReplyD) ||
           ((flags & grivo::ReplyOtherFlag) && ReplyOther);
}

// Bytes already queued are kept and count towards the five.
void ReceiveState::mode_donnee() {
    DataReady = false;
    DataMode = true;
}

// DataReady and DataValue survive the switch, so the value can still be read afterwards.
void ReceiveState::mode_caractere() {
    DataMode = false;
}

} // namespace grivo::link
