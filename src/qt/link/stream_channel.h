#pragma once
// The streamed mode of our firmware on a MachineLink: each command sent is written into a
// link::StreamLedger, each character the board sends outside a value exchange is read into it,
// and what the ledger makes of them waits in order for the caller. Every wait is bounded.
// While the channel lives it sends the keep-alive frame every 200 ms, so that the board keeps
// its queue going (it halts a stream that heard nothing for 1.5 s).
//
//   StreamChannel ch(link, version->depth);      // after interrogation_version, mode_en_flux
//   while (ch.ledger().can_send(1)) ch.send("MY", 40, tag++);
//   ch.wait_event(limit); for (auto& e : ch.take_events()) ...
//   Fault "D": ch.value(limit) (the loss); then Halt; then ch.count(limit): every command's fate.

#include "app/clock.h"
#include "link/stream_ledger.h"

#include <QObject>
#include <optional>
#include <string>
#include <vector>

namespace grivo {

class MachineLink;

class StreamChannel : public QObject {
public:
    struct Event {
        link::LedgerEvent event;
        link::StreamEntry entry; // the command answered (Answer, Fault)
    };

    StreamChannel(MachineLink& link, int depth, QObject* parent = nullptr);
    ~StreamChannel() override;

    link::StreamLedger& ledger() { return ledger_; }
    MachineLink& link() { return link_; }

    // A command of the streamed mode, written into the ledger as it goes.
    void send(const char* code, long long tag);
    void send(const char* code, double argument, long long tag);
    void pause();  // "QPxxxxx"
    void cancel(); // "ZXxxxxx"

    // The events since the last call, in order.
    std::vector<Event> take_events();
    // Runs the event loop until an event is pending, at most `limitMs`; false without one (or
    // once the line is lost).
    bool wait_event(int limitMs);
    // One value exchange (the loss value after "D"), at most `limitMs`: the five characters,
    // or nothing.
    std::optional<std::string> value(int limitMs);
    // After the Halt: "QCxxxxx" and its value exchange, then every command's fate. Not exact
    // when no count came within `limitMs` (the board could not say).
    link::LedgerReport count(int limitMs);

private:
    // Writes the frame into the ledger and sends it.
    void record(const std::string& frame, long long tag);

    MachineLink& link_;
    link::StreamLedger ledger_;
    std::vector<Event> events_;
    ClockTimer keepAlive_;
};

} // namespace grivo
