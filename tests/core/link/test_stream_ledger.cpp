// The host's book of the streamed mode: every command gets the fate the board's letters, its
// "H" and its count say, in sent order.
#include "link/stream_ledger.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using grivo::link::Fate;
using grivo::link::LedgerEvent;
using grivo::link::LedgerReport;
using grivo::link::StreamLedger;

namespace {

// A script of what happens, tokens apart: "s" a command sent, "A" ... "D", "H" or "?x" a
// character received, "p" a pause sent, "z" a "ZX" sent, "#N" the board's count, "L" the line
// lost. `events`: one letter a character received (a answer, f fault, h halt, u unexpected);
// `fates`: the last report, one letter an entry (its answer, x cut, f flushed, ? unknown).
struct LedgerCase {
    const char* name;
    std::string script;
    std::string events;
    std::string fates;
    bool exact;
};

char fate_letter(const grivo::link::StreamEntry& e) {
    switch (e.fate) {
    case Fate::Answered:
        return e.answer;
    case Fate::Cut:
        return 'x';
    case Fate::Flushed:
        return 'f';
    case Fate::Unknown:
        return '?';
    case Fate::Outstanding:
        break;
    }
    return 'o';
}

char event_letter(LedgerEvent e) {
    switch (e) {
    case LedgerEvent::Answer:
        return 'a';
    case LedgerEvent::Fault:
        return 'f';
    case LedgerEvent::Halt:
        return 'h';
    case LedgerEvent::Unexpected:
        return 'u';
    }
    return '-';
}

class Ledger : public ::testing::TestWithParam<LedgerCase> {};

TEST_P(Ledger, GivesEachCommandTheFateTheBoardSaid) {
    const LedgerCase& c = GetParam();
    StreamLedger ledger(8);
    std::istringstream tokens(c.script);
    std::string t, events;
    LedgerReport report;
    long long tag = 0;
    while (tokens >> t) {
        if (t == "s") {
            ledger.sent("MY0000" + std::to_string(tag), tag);
            ++tag;
        } else if (t == "p") {
            ledger.pause();
        } else if (t == "z") {
            ledger.cancel();
        } else if (t == "L") {
            report = ledger.lost();
        } else if (t[0] == '#') {
            report = ledger.counted(std::stoll(t.substr(1)));
        } else {
            const char ch = t[0] == '?' ? t[1] : t[0];
            const grivo::link::LedgerReceived r = ledger.received(ch);
            events += event_letter(r.event);
            if (r.entry) {
                EXPECT_EQ(r.entry->answer, ch) << t;
            }
        }
    }
    EXPECT_EQ(events, c.events);
    std::string fates;
    for (std::size_t i = 0; i < report.entries.size(); ++i) {
        fates += fate_letter(report.entries[i]);
        EXPECT_EQ(report.entries[i].tag, tag - long(report.entries.size()) + long(i))
            << "in sent order";
    }
    EXPECT_EQ(fates, c.fates);
    EXPECT_EQ(report.exact, c.exact);
    EXPECT_TRUE(ledger.entries().empty()) << "afresh after a report";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Ledger,
    ::testing::Values(
        LedgerCase{"allAnsweredThenPaused", "s s s A A A p H #3", "aaah", "AAA", true},
        LedgerCase{"faultInTheMiddle", "s s s s s A A C H #3", "aafh", "AACff", true},
        LedgerCase{"stepLoss", "s s s A D H #2", "afh", "ADf", true},
        LedgerCase{"notAtRestFirst", "s s B H #1", "fh", "Bf", true},
        LedgerCase{"pauseAfterTheOneInProgress", "s s s s p A H #1", "ah", "Afff", true},
        LedgerCase{"cancelCutsTheOneInProgress", "s s s A z H #1", "ah", "Axf", true},
        LedgerCase{"cancelOnAnIdleBoard", "s A z H #1", "ah", "A", true},
        // The board stopped on a fault before the "ZX" came: nothing was cut.
        LedgerCase{"cancelRacingAFault", "s s s A z C H #2", "afh", "ACf", true},
        // More commands than the depth: the board halts after the one in progress.
        LedgerCase{"beyondTheDepth", "s s A H #1", "ah", "Af", true},
        // The board answered three, two letters came: one was lost on the wire.
        LedgerCase{"countAboveTheLetters", "s s s A C H #3", "afh", "AC?", false},
        LedgerCase{"countBelowTheLetters", "s s A A p H #1", "aah", "AA", false},
        LedgerCase{"countBeforeTheHalt", "s s A #1", "a", "A?", false},
        LedgerCase{"lineLost", "s s s A L", "a", "A??", false},
        LedgerCase{"letterWithNothingOutstanding", "A s A p H #1", "uah", "A", true},
        LedgerCase{"otherCharacter", "s ?x A p H #1", "uah", "A", true},
        LedgerCase{"letterAfterAFault", "s s C A H #1", "fuh", "Cf", true},
        LedgerCase{"secondHalt", "s A p H H #1", "ahu", "A", true},
        LedgerCase{"afreshAfterACount", "s s A p H #1 s A p H #1", "ahah", "A", true}),
    [](const auto& info) { return std::string(info.param.name); });

// At most depth outstanding, nothing during a stop, and a frame answered at once only when
// nothing is outstanding.
TEST(Ledger, SendsWithinTheDepthAndNeverDuringAStop) {
    StreamLedger ledger(2);
    EXPECT_TRUE(ledger.idle());
    ledger.sent("MY00001", 0);
    EXPECT_FALSE(ledger.idle());
    EXPECT_TRUE(ledger.can_send());
    ledger.sent("CZxxxxx", 1);
    EXPECT_FALSE(ledger.can_send());
    EXPECT_EQ(ledger.received('A').event, LedgerEvent::Answer);
    EXPECT_TRUE(ledger.can_send());
    EXPECT_EQ(ledger.received('C').event, LedgerEvent::Fault);
    EXPECT_TRUE(ledger.stopping());
    EXPECT_FALSE(ledger.can_send());
    EXPECT_FALSE(ledger.idle());
    EXPECT_EQ(ledger.received('H').event, LedgerEvent::Halt);
    EXPECT_TRUE(ledger.halted());
    EXPECT_FALSE(ledger.can_send());
    EXPECT_TRUE(ledger.counted(2).exact);
    EXPECT_TRUE(ledger.idle());
    ledger.sent("MY00001", 2);
    ledger.pause();
    EXPECT_FALSE(ledger.can_send());
}

// Past 99,999 commands between two counts the board gives the count's last five digits: the
// book matches them with its own count, and one answer missing is still seen.
TEST(Ledger, ALongStreamIsCountedByItsLastFiveDigits) {
    for (const long long given : {3LL, 2LL}) {
        StreamLedger ledger(8);
        for (long long tag = 0; tag < 100003; ++tag) {
            ledger.sent("MY00000", tag);
            ASSERT_EQ(ledger.received('A').event, LedgerEvent::Answer);
        }
        ledger.pause();
        ASSERT_EQ(ledger.received('H').event, LedgerEvent::Halt);
        const LedgerReport r = ledger.counted(given);
        EXPECT_EQ(r.exact, given == 3) << given;
        EXPECT_EQ(r.answered(), 100003u);
    }
}

} // namespace
