/*
 * Exercises the queue between the received bytes and the reply flags that waiting code looks at.
 * Bytes go in through received() and change no flag until a delivery call applies them. In
 * character mode a delivery turns a byte into a letter flag; in data mode it takes five bytes as
 * one value. The tests also cover switching modes with bytes still queued, the bound on the queue,
 * and the record of what was delivered.
 */
#include "link/receive_state.h"

#include <gtest/gtest.h>

#include <string>

using grivo::link::ReceiveState;

namespace {

// Delivers every event that can be made now; returns how many.
int deliver_all(ReceiveState& s) {
    int n = 0;
    while (s.deliver_one())
        ++n;
    return n;
}

// The letters come out in the fixed order A, B, C, D, O, whatever order the flags were raised in,
// so expected strings must follow it.
std::string letter_flags(const ReceiveState& s) {
    std::string out;
    if (s.ReplyA) out += 'A';
    if (s.ReplyB) out += 'B';
    if (s.ReplyC) out += 'C';
    if (s.ReplyD) out += 'D';
    if (s.ReplyOther) out += 'O';
    return out;
}

TEST(ReceiveState, EachCharacterWipesTheFlagOfThePreviousOne) {
    ReceiveState s;
    s.received("Ax");
    ASSERT_TRUE(s.deliver_one());
    EXPECT_EQ(letter_flags(s), "A");
    ASSERT_TRUE(s.deliver_one());
    EXPECT_EQ(letter_flags(s), "O");
    EXPECT_EQ(s.ReplyChar, 'x');
    EXPECT_FALSE(s.deliver_one());
}

struct CharCase {
    char received;
    const char* flags;
};

class OneCharacter : public ::testing::TestWithParam<CharCase> {};

TEST_P(OneCharacter, RaisesItsOwnFlagOnly) {
    ReceiveState s;
    // Every flag starts raised, so the test also proves that a delivery lowers the other four.
    s.ReplyA = s.ReplyB = s.ReplyC = s.ReplyD = s.ReplyOther = true;
    // The count-and-character constructor keeps '\0' as one received byte; a C string would end
    // there and queue nothing.
    s.received(std::string(1, GetParam().received));
    ASSERT_TRUE(s.deliver_one());
    EXPECT_EQ(letter_flags(s), GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(Letters, OneCharacter,
                         ::testing::Values(CharCase{'A', "A"}, CharCase{'B', "B"},
                                           CharCase{'C', "C"}, CharCase{'D', "D"},
                                           CharCase{'a', "O"}, CharCase{'\xff', "O"},
                                           CharCase{'\0', "O"}));

// The "A" lowers ReplyOther but leaves ReplyChar at 'x', so ReplyChar is news only while
// ReplyOther is up.
TEST(ReceiveState, ReplyCharStaysUntilTheNextOtherCharacter) {
    ReceiveState s;
    s.received("xAy");
    s.deliver_one();
    s.deliver_one();
    EXPECT_EQ(s.ReplyChar, 'x');
    EXPECT_TRUE(s.ReplyA);
    s.deliver_one();
    EXPECT_EQ(s.ReplyChar, 'y');
}

TEST(ReceiveState, OneEventPerDeliveryInArrivalOrder) {
    ReceiveState s;
    s.received("AB");
    s.received("CD");
    std::string seen;
    while (s.deliver_one())
        seen += letter_flags(s);
    EXPECT_EQ(seen, "ABCD");
}

// The same letters that raise flags in character mode are plain data here. ReplyD is raised
// beforehand to show that the value exchange neither sets nor clears a letter flag.
TEST(ReceiveState, DataModeFillsTheValueAndLeavesLetterFlags) {
    ReceiveState s;
    s.ReplyD = true;
    s.mode_donnee();
    s.received("AOD");
    EXPECT_FALSE(s.deliver_one()) << "fewer than five characters make no event";
    s.received("OO");
    ASSERT_TRUE(s.deliver_one());
    EXPECT_TRUE(s.DataReady);
    EXPECT_EQ(s.DataValue, "AODOO");
    EXPECT_EQ(letter_flags(s), "D");
    EXPECT_EQ(s.queued(), 0u);
}

// A held value blocks further deliveries, even with five more bytes waiting, so it cannot be
// overwritten before it is read. "AB" left from the first burst plus "CDEFG" make the seven
// queued.
TEST(ReceiveState, SecondBurstWhileAValueIsHeldStaysQueuedInOrder) {
    ReceiveState s;
    s.mode_donnee();
    s.received("00012AB");
    ASSERT_TRUE(s.deliver_one());
    EXPECT_EQ(s.DataValue, "00012");
    s.received("CDEFG");
    EXPECT_FALSE(s.can_deliver());
    EXPECT_EQ(deliver_all(s), 0);
    EXPECT_EQ(s.DataValue, "00012");
    EXPECT_EQ(s.queued(), 7u);

    s.mode_caractere();
    std::string seen;
    // Exactly one flag is up after each delivery, so the first letter is enough; E, F and G have
    // no flag of their own and are read from ReplyChar.
    while (s.deliver_one())
        seen += s.ReplyOther ? s.ReplyChar : letter_flags(s)[0];
    EXPECT_EQ(seen, "ABCDEFG");
}

// Entering data mode must lower DataReady, or the old value would go on blocking the new one.
TEST(ReceiveState, EnteringDataModeAgainAcceptsANewValue) {
    ReceiveState s;
    s.mode_donnee();
    s.received("11111");
    s.deliver_one();
    s.mode_caractere();
    s.mode_donnee();
    EXPECT_FALSE(s.DataReady);
    s.received("22222");
    ASSERT_TRUE(s.deliver_one());
    EXPECT_EQ(s.DataValue, "22222");
}

// Masks combine with "|": clear() lowers just the flags named, and any() is true as soon as one of
// them is up, here D although A is down.
TEST(ReceiveState, ClearAndAnyWorkOnTheChosenFlags) {
    ReceiveState s;
    s.ReplyA = s.ReplyB = s.ReplyC = s.ReplyD = s.ReplyOther = true;
    s.clear(grivo::ReplyA | grivo::ReplyC);
    EXPECT_EQ(letter_flags(s), "BDO");
    EXPECT_FALSE(s.any(grivo::ReplyA | grivo::ReplyC));
    EXPECT_TRUE(s.any(grivo::ReplyA | grivo::ReplyD));
    s.clear(grivo::ReplyOtherFlag);
    EXPECT_FALSE(s.any(grivo::ReplyOtherFlag));
    EXPECT_TRUE(s.ReplyB);
}

} // namespace

TEST(ReceiveState, AFloodKeepsAtMostItsBoundWaitingAndCountsWhatItDrops) {
    ReceiveState s;
    const std::size_t most = ReceiveState::kMostQueued;
    // Two places are left free, so "x" and "A" fill the queue exactly and the newest bytes, not
    // the oldest, are dropped.
    s.received(std::string(most - 2, 'x'));
    s.received("xAyB"); // "A" is the last byte kept; "yB" comes beyond the bound
    EXPECT_EQ(s.queued(), most);
    EXPECT_EQ(s.take_dropped(), 2u);
    EXPECT_EQ(s.take_dropped(), 0u) << "counted once";

    // A sender awaiting "A" gets it in one delivery, the junk before it counted as noise.
    ASSERT_TRUE(s.deliver_until(grivo::ReplyA));
    EXPECT_EQ(letter_flags(s), "A");
    EXPECT_EQ(s.queued(), 0u);
    // The stray bytes are the first most - 2 and the "x" sent just before "A".
    EXPECT_EQ(s.take_stray(), most - 1);

    // Once delivered, the room is there again.
    s.received("B");
    EXPECT_EQ(s.take_dropped(), 0u);
    ASSERT_TRUE(s.deliver_one());
    EXPECT_EQ(letter_flags(s), "B");
}

namespace {

// Every character a delivery applies is told, in arrival order, also when one delivery applies
// several (those nobody awaits before the awaited one); a value exchange tells none; what waits
// is told as it stands.
TEST(ReceiveState, EveryCharacterDeliveredIsToldInOrder) {
    ReceiveState s;
    // The string is used up in four steps: "xyA" up to the awaited letter, "B" alone, "12345" as a
    // value, then "C".
    s.received("xyAB12345C");
    std::string told;
    ASSERT_TRUE(s.deliver_until(grivo::ReplyA));
    told += s.last_delivered();
    EXPECT_EQ(told, "xyA");
    EXPECT_EQ(s.delivered(), 'A');
    ASSERT_TRUE(s.deliver_one());
    told += s.last_delivered();
    EXPECT_EQ(told, "xyAB");
    s.mode_donnee();
    // In data mode the awaited letter plays no part: five bytes complete the value although no "A"
    // is among them.
    ASSERT_TRUE(s.deliver_until(grivo::ReplyA));
    EXPECT_EQ(s.DataValue, "12345");
    EXPECT_EQ(s.last_delivered(), "");
    s.mode_caractere();
    EXPECT_EQ(s.pending(), "C");
    ASSERT_TRUE(s.deliver_until(0));
    EXPECT_EQ(s.last_delivered(), "C");
    EXPECT_EQ(s.pending(), "");
}

} // namespace
