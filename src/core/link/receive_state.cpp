#include "link/receive_state.h"

namespace grivo::link {

namespace {
constexpr std::size_t value_length = 5;
}

void ReceiveState::received(std::string_view bytes) {
    queue_.insert(queue_.end(), bytes.begin(), bytes.end());
}

bool ReceiveState::can_deliver() const {
    if (DataMode) return !DataReady && queue_.size() >= value_length;
    return !queue_.empty();
}

bool ReceiveState::deliver_one() {
    if (!can_deliver()) return false;
    if (DataMode) {
        DataValue.assign(queue_.begin(), queue_.begin() + value_length);
        queue_.erase(queue_.begin(), queue_.begin() + value_length);
        DataReady = true;
        return true;
    }
    const char c = queue_.front();
    queue_.pop_front();
    delivered_ = c;
    ReplyA = ReplyB = ReplyC = ReplyD = ReplyOther = false;
    switch (c) {
    case 'A':
        ReplyA = true;
        break;
    case 'B':
        ReplyB = true;
        break;
    case 'C':
        ReplyC = true;
        break;
    case 'D':
        ReplyD = true;
        break;
    default:
        ReplyChar = c;
        ReplyOther = true;
        break;
    }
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

void ReceiveState::mode_donnee() {
    DataReady = false;
    DataMode = true;
}

void ReceiveState::mode_caractere() {
    DataMode = false;
}

} // namespace grivo::link
