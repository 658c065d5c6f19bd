#pragma once
// Receive side of the controller link: bytes in, reply flags and values out.
//
// Bytes are queued as they arrive, in bursts of any size. Each delivery turns the head of the
// queue into one receive event: in character mode one character (it wipes the letter flags and
// sets its own), in data mode five characters filling DataValue once. A waiting sender tests the
// flags between deliveries, so it sees every reply even when several came in one burst.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace grivo {

// Reply flags, combined in a bit set for effacement_reponses and attente_reponse.
enum Reply : unsigned { ReplyA = 1, ReplyB = 2, ReplyC = 4, ReplyD = 8, ReplyOtherFlag = 16 };

namespace link {

class ReceiveState {
public:
    bool ReplyA = false;
    bool ReplyB = false;
    bool ReplyC = false;
    bool ReplyD = false;
    bool ReplyOther = false;
    char ReplyChar = '\0';  // the last character other than A, B, C, D
    bool DataMode = false;  // false: one character per event; true: five characters
    std::string DataValue;  // the last five characters received in data mode
    bool DataReady = false; // DataValue filled since data mode was entered

    // Queues bytes as they came from the port.
    void received(std::string_view bytes);

    // True when the head of the queue makes one receive event now: a character in character
    // mode; in data mode five characters while DataReady is false.
    bool can_deliver() const;

    // Applies one receive event; false (nothing changed) when none can be made.
    bool deliver_one();

    // Sets the flags of `flags` false.
    void clear(unsigned flags);

    // True when one of the flags of `flags` is set.
    bool any(unsigned flags) const;

    // Data mode: DataReady false, DataMode true (events of five characters).
    void mode_donnee();
    // Character mode: DataMode false (events of one character).
    void mode_caractere();

    std::size_t queued() const { return queue_.size(); }
    // The character of the last receive event in character mode.
    char delivered() const { return delivered_; }
    // Drops the bytes not yet delivered (a port closed or reopened).
    void discard_queued() { queue_.clear(); }

private:
    std::deque<char> queue_;
    char delivered_ = '\0';
};

} // namespace link
} // namespace grivo
