#pragma once
// Receive side of the controller link: bytes in, reply flags and values out.
//
// Bytes are queued as they arrive, in bursts of any size, at most kMostQueued of them: what
// comes beyond is dropped and counted. Each delivery turns the head of the queue into receive
// events: in character mode each character wipes the letter flags and sets its own; in data
// mode five characters fill DataValue once. A waiting sender tests the flags between
// deliveries, so it sees every reply even when several came in one burst: a delivery stops
// right after the first character that sets a flag the sender awaits, and the characters before
// it, which nobody awaits, are applied in the same delivery (the flags end as if each had been
// delivered on its own), so that a line full of junk costs one pass, not one per byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace grivo {

// Reply flags, combined in a bit set for effacement_reponses and attente_reponse.
enum Reply : unsigned { ReplyA = 1, ReplyB = 2, ReplyC = 4, ReplyD = 8, ReplyOtherFlag = 16 };

namespace link {

class ReceiveState {
public:
    // Most bytes kept waiting for delivery; a controller that floods the line costs no more.
    static constexpr std::size_t kMostQueued = 64 * 1024;

    bool ReplyA = false;
    bool ReplyB = false;
    bool ReplyC = false;
    bool ReplyD = false;
    bool ReplyOther = false;
    char ReplyChar = '\0';  // the last character other than A, B, C, D
    bool DataMode = false;  // false: one character per event; true: five characters
    std::string DataValue;  // the last five characters received in data mode
    bool DataReady = false; // DataValue filled since data mode was entered

    // Queues bytes as they came from the port; beyond kMostQueued waiting they are dropped.
    void received(std::string_view bytes);

    // True when the head of the queue makes one receive event now: a character in character
    // mode; in data mode five characters while DataReady is false.
    bool can_deliver() const;

    // Applies one receive event; false (nothing changed) when none can be made.
    bool deliver_one();
    // In character mode, applies the characters queued up to and including the first one that
    // sets a flag of `awaited` (all of them when none does); in data mode, one event. False
    // when nothing could be delivered.
    bool deliver_until(unsigned awaited);

    // Sets the flags of `flags` false.
    void clear(unsigned flags);

    // True when one of the flags of `flags` is set.
    bool any(unsigned flags) const;

    // Data mode: DataReady false, DataMode true (events of five characters).
    void mode_donnee();
    // Character mode: DataMode false (events of one character).
    void mode_caractere();

    std::size_t queued() const { return queue_.size() - head_; }
    // The character of the last receive event in character mode.
    char delivered() const { return delivered_; }
    // Every character applied by the last delivery in character mode, in arrival order
    // (empty after a data-mode event); valid until bytes are received again.
    std::string_view last_delivered() const {
        return std::string_view(queue_).substr(last_from_, last_to_ - last_from_);
    }
    // The bytes not yet delivered, in arrival order; valid until bytes are received again.
    std::string_view pending() const { return std::string_view(queue_).substr(head_); }
    // Drops the bytes not yet delivered (a port closed or reopened).
    void discard_queued();

    // Bytes dropped because kMostQueued were waiting, since the last call.
    std::uint64_t take_dropped() { return std::exchange(dropped_, 0); }
    // Characters delivered that no reply letter is (not A, B, C or D) while no sender awaited
    // any character, since the last call: noise on the line.
    std::uint64_t take_stray() { return std::exchange(stray_, 0); }

private:
    void apply(char c, unsigned awaited);
    void compact();

    std::string queue_; // bytes received; those before head_ are delivered
    std::size_t head_ = 0;
    std::size_t last_from_ = 0; // the last character-mode delivery: queue_[last_from_, last_to_)
    std::size_t last_to_ = 0;
    char delivered_ = '\0';
    std::uint64_t dropped_ = 0;
    std::uint64_t stray_ = 0;
};

} // namespace link
} // namespace grivo
