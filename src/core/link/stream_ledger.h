#pragma once
// The host's book of the commands it keeps queued on our firmware in the streamed mode.
//
// The board answers its commands one letter each, in the order it got them, as in the plain
// mode ("A" done; "B", "C", "D" the faults of the wire contract, "D" with its value taken by a
// value exchange). At any answer but "A" it stops: its queue is flushed and it drops the motion
// frames that come after, until the host has the count. "QP" (pause) stops it after the
// command in progress, "ZX" (RAZ) at once, the command in progress cut where it stands. Once
// stopped, and once no loss value is owed, it says "H"; then "QCxxxxx" and a lone LF give the
// number of commands it answered since the count was last taken.
//
// The book records what the host sent, matches each letter with the oldest command not yet
// answered, and at the count gives every command its fate: answered (with its letter), cut by
// a "ZX", flushed (never started), or unknown when the board could not say (a lost line, a
// restart, a count that does not match the letters received). Then it starts afresh.
//
// Use: sent() for each command as it goes (at most depth outstanding: can_send(n)), received()
// for each character the board sends outside a value exchange, pause() / cancel() when "QP" /
// "ZX" go; after a Halt, "QC" and its value exchange, then counted(). Frames answered at once
// ("ON", "rd", "wr", "QS", "QV") only while idle(): their answer would be taken for a command's.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace grivo::link {

enum class Fate {
    Outstanding, // sent, not answered yet
    Answered,    // ran to its end; `answer` says how
    Cut,         // in progress when "ZX" stopped the board: it may have moved part of the way
    Flushed,     // never started: the board dropped it
    Unknown,     // the board could not say whether it ran
};

struct StreamEntry {
    std::string frame; // as sent, without its LF
    long long tag = 0; // the caller's own (the index of the action in a run, ...)
    char answer = 0;   // the letter, once answered
    Fate fate = Fate::Outstanding;
};

enum class LedgerEvent {
    Answer,     // "A" to the oldest command outstanding
    Fault,      // another letter to it: the board stops, "H" follows (after a loss value)
    Halt,       // "H": the board has stopped; the count is due
    Unexpected, // fits nothing: the book cannot be trusted any more (handle as a lost line)
};

struct LedgerReceived {
    LedgerEvent event = LedgerEvent::Unexpected;
    const StreamEntry* entry = nullptr; // the command answered (Answer, Fault)
};

struct LedgerReport {
    bool exact = false;               // the board's count matched the answers received
    std::vector<StreamEntry> entries; // every command since the last count, in sent order
    // Entries answered, counted from the start of `entries`: the commands the machine ran.
    std::size_t answered() const;
};

class StreamLedger {
public:
    // `depth`: the commands the host may keep outstanding (the version answer's).
    explicit StreamLedger(int depth);

    // `n` more commands may go: at most depth outstanding with them, no stop under way.
    bool can_send(std::size_t n = 1) const;
    // Nothing outstanding, no stop under way: a frame answered at once may go.
    bool idle() const;
    // A fault was answered, or a pause or cancel sent: waiting for "H".
    bool stopping() const { return stopping_ && !halted_; }
    // "H" came: the count is due.
    bool halted() const { return halted_; }
    std::size_t outstanding() const;
    // A command whose frame begins with `code` is outstanding.
    bool outstanding(std::string_view code) const;

    void sent(std::string frame, long long tag);
    void pause();
    void cancel();
    // One character from the board, in arrival order (outside the value exchanges).
    LedgerReceived received(char c);

    // The count the board gave after "H" (its last five digits). Every entry gets its fate; the
    // book starts afresh.
    LedgerReport counted(long long count);
    // The line was lost, or the board restarted, before it could report: answered entries
    // keep their fate, the others are unknown. The book starts afresh.
    LedgerReport lost();

    const std::deque<StreamEntry>& entries() const { return entries_; }

private:
    LedgerReport close(bool exact);

    int depth_;
    std::deque<StreamEntry> entries_;
    std::size_t answered_ = 0; // entries answered, all at the front
    bool stopping_ = false;
    bool halted_ = false;
    bool faulted_ = false;   // the stop is a fault's: nothing was cut
    bool cancelled_ = false; // "ZX" was sent
};

} // namespace grivo::link
