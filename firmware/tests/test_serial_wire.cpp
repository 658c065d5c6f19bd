// The serial line between the host's converter and the chip: bytes read as sent when the two
// speeds agree, garbage when they do not.
#include "serial_wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using grivo::avr::SerialWire;
using grivo::avr::speeds_agree;
using grivo::avr::WireByte;

namespace {

constexpr double bit_57600 = 1e6 / 57600;
constexpr double bit_chip = 8.0 * 35 / 16; // 57,143 baud: UBRR 34 with U2X at 16 MHz
constexpr double bit_115200 = 1e6 / 115200;

std::vector<WireByte> read_all(SerialWire& w, double receiver_bit) {
    std::vector<WireByte> out;
    while (const auto b = w.take(1e9, receiver_bit))
        out.push_back(*b);
    return out;
}

struct WireCase {
    const char* name;
    double sender_bit;
    double receiver_bit;
    std::string sent;
    std::string read;
};

class Wire : public ::testing::TestWithParam<WireCase> {};

TEST_P(Wire, ReadsWhatTheReceiversSamplesSee) {
    const WireCase& c = GetParam();
    SerialWire w;
    for (char ch : c.sent)
        w.send(static_cast<std::uint8_t>(ch), 100, c.sender_bit, c.receiver_bit);
    std::string read;
    for (const WireByte& b : read_all(w, c.receiver_bit))
        read += static_cast<char>(b.value);
    EXPECT_EQ(read, c.read);
    EXPECT_GT(w.next_due(c.receiver_bit), 1e300) << "nothing more on the way";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Wire,
    ::testing::Values(WireCase{"sameSpeed", bit_57600, bit_57600, "ONxxxxx\n", "ONxxxxx\n"},
                      // The firmware's 0.8 % off 57,600, optiboot's 2.1 % off 115,200.
                      WireCase{"firmwareAt57600", bit_57600, bit_chip, "ONxxxxx\n", "ONxxxxx\n"},
                      WireCase{"optibootAt115200", bit_115200, 8.0 * 17 / 16, "0 ", "0 "},
                      // 57,600 baud into optiboot's 117,647: a zero byte is nine low bits of
                      // the receiver and more (one byte, its stop bit low); all ones a start bit
                      // two of the receiver's bits long (bit 0 reads low).
                      WireCase{"zeroIntoOptiboot", bit_57600, 8.0 * 17 / 16, std::string(1, '\0'),
                               std::string(1, '\0')},
                      WireCase{"onesIntoOptiboot", bit_57600, 8.0 * 17 / 16, "\xff", "\xfe"},
                      // 115,200 baud into the firmware's 57,143: wherever 0x55 falls, the
                      // middle of the receiver's start bit finds a high bit: no byte.
                      WireCase{"tooFastForTheFirmware", bit_115200, bit_chip, "\x55", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Wire, SpeedsAgreeWithinFivePercent) {
    EXPECT_TRUE(speeds_agree(bit_57600, bit_57600));
    EXPECT_TRUE(speeds_agree(bit_57600, bit_57600 * 1.05));
    EXPECT_TRUE(speeds_agree(bit_57600, bit_57600 * 0.95));
    EXPECT_FALSE(speeds_agree(bit_57600, bit_57600 * 1.06));
    EXPECT_FALSE(speeds_agree(bit_57600, bit_57600 * 0.94));
    EXPECT_FALSE(speeds_agree(bit_57600, bit_115200));
    EXPECT_FALSE(speeds_agree(bit_115200, bit_57600));
}

// Bytes that agree are read as sent, one after the other at the slower of the two paces, and
// only once their stop bit is in.
TEST(Wire, AgreeingBytesComeAtTheSlowerPace) {
    SerialWire w;
    w.send('O', 1000, bit_57600, bit_chip);
    w.send('N', 1000, bit_57600, bit_chip);
    EXPECT_DOUBLE_EQ(w.next_due(bit_chip), 1000 + 10 * bit_chip);
    EXPECT_FALSE(w.take(1000 + 10 * bit_chip - 1, bit_chip));
    const auto o = w.take(1000 + 10 * bit_chip, bit_chip);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->value, 'O');
    const auto n = w.take(1e9, bit_chip);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->value, 'N');
    EXPECT_DOUBLE_EQ(n->done_us, 1000 + 20 * bit_chip);
}

// At another speed a byte is read once the receiver's stop reading has come, and not before.
TEST(Wire, GarbageComesWhenTheReceiverHasReadIt) {
    SerialWire w;
    const double optiboot_bit = 8.0 * 17 / 16;
    w.send(0xFF, 0, bit_57600, optiboot_bit);
    EXPECT_DOUBLE_EQ(w.next_due(optiboot_bit), 9.5 * optiboot_bit);
    EXPECT_FALSE(w.take(9.4 * optiboot_bit, optiboot_bit));
    const auto b = w.take(9.5 * optiboot_bit, optiboot_bit);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->value, 0xFE);
}

// The receiver's speed is the one it has when it reads: bytes sent while the chip was still
// starting (its UART at 1 Mbaud after a reset) are read right once it has set 57,143 baud; and
// after garbage, bytes at an agreeing speed are read as sent.
TEST(Wire, TheReceiverReadsAtTheSpeedItHasThen) {
    SerialWire w;
    w.send('O', 0, bit_57600, 1.0);
    w.send('N', 0, bit_57600, 1.0);
    std::string read;
    for (const WireByte& b : read_all(w, bit_chip))
        read += static_cast<char>(b.value);
    EXPECT_EQ(read, "ON");

    w.send(0x55, 1000, bit_115200, bit_chip);
    w.send('A', 1000, bit_57600, bit_chip);
    read.clear();
    for (const WireByte& b : read_all(w, bit_chip))
        read += static_cast<char>(b.value);
    EXPECT_EQ(read, "A");
}

} // namespace
