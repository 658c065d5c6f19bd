// The harness's own logic: program images, the programmer's sync request, the machine model's
// sensors, holes and pulse-train lines.
#include "chip.h"
#include "machine_model.h"
#include "program_image.h"
#include "sync_watch.h"

#include <gtest/gtest.h>

#include <string>

using namespace grivo::avr;

namespace {

struct HexCase {
    const char* name;
    std::string text;
    bool ok;
    std::uint32_t lowest;
    std::uint32_t address; // a byte to check
    int value;
};

class IntelHex : public ::testing::TestWithParam<HexCase> {};

TEST_P(IntelHex, PlacesDataRecordsAndRefusesBadOnes) {
    const HexCase& c = GetParam();
    FlashImage image = erased_flash();
    std::uint32_t lowest = 0;
    std::string error;
    EXPECT_EQ(read_intel_hex(c.text, image, lowest, error), c.ok) << error;
    if (!c.ok) {
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(lowest, c.lowest);
    EXPECT_EQ(image.at(c.address), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IntelHex,
    ::testing::Values(
        HexCase{"data", ":0400100001020304E2\n:00000001FF\n", true, 0x10, 0x12, 3},
        HexCase{"crlf", ":0400100001020304E2\r\n:00000001FF\r\n", true, 0x10, 0x13, 4},
        HexCase{"linearBase", ":020000040000FA\n:027E0000AA5581\n:00000001FF\n", true, 0x7E00,
                0x7E01, 0x55},
        HexCase{"segmentBase", ":0200000207E015\n:01000000AA55\n:00000001FF\n", true, 0x7E00,
                0x7E00, 0xAA},
        HexCase{"startAddressSkipped", ":0400000300007E007B\n:01000000AA55\n", true, 0, 0, 0xAA},
        // A stray record past the flash (as in a bootloader image) and the EEPROM section.
        HexCase{"beyondFlashSkipped", ":04801000FF270994A9\n:01000000AA55\n", true, 0, 0, 0xAA},
        HexCase{"badChecksum", ":0400100001020304E3\n", false, 0, 0, 0},
        HexCase{"badDigit", ":04001000010203G4E2\n", false, 0, 0, 0},
        HexCase{"noColon", "0400100001020304E2\n", false, 0, 0, 0},
        HexCase{"wrongLength", ":0500100001020304E1\n", false, 0, 0, 0},
        HexCase{"pastTheEnd", ":047FFE000102030475\n", false, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BootSection, SmallestThatHoldsTheBootloader) {
    EXPECT_EQ(boot_start_for(0x7E00), 0x7E00u); // optiboot, 512 bytes
    EXPECT_EQ(boot_start_for(0x7800), 0x7800u); // ATmegaBOOT, 2 KiB
    EXPECT_EQ(boot_start_for(0x7A10), 0x7800u);
    EXPECT_EQ(boot_start_for(0x7000), 0x7000u);
    EXPECT_EQ(boot_start_for(0x6FFF), 0u) << "larger than any boot section";
}

TEST(SyncWatch, SeesTheProgrammerButNoFrame) {
    SyncWatch w;
    int hits = 0;
    for (char c : std::string("NUxxxxx\nPX05000\nMX00100\n\nrd00032\nwr00020\nMZ-0012\n"))
        hits += w.feed(static_cast<std::uint8_t>(c));
    EXPECT_EQ(hits, 0);
    for (char c : std::string("00 0 0x "))
        hits += w.feed(static_cast<std::uint8_t>(c));
    EXPECT_EQ(hits, 2);
}

TEST(MachineModel, StepsMoveTheHeadAndTheOriginSensor) {
    MachineModel m;
    EXPECT_EQ(m.inputs(), 0b00010) << "at rest, at the origin";
    m.pin(Pin::XDir, true, 0);
    for (int i = 0; i < 3; ++i) {
        m.pin(Pin::XStep, true, 100 + 1000.0 * i);
        m.pin(Pin::XStep, false, 600 + 1000.0 * i);
    }
    EXPECT_EQ(m.x(), 3);
    EXPECT_EQ(m.inputs(), 0b01110) << "away from the origin, disk turned an odd number of steps";
    m.pin(Pin::XDir, false, 3000);
    for (int i = 0; i < 3; ++i) {
        m.pin(Pin::XStep, true, 3100 + 1000.0 * i);
        m.pin(Pin::XStep, false, 3600 + 1000.0 * i);
    }
    EXPECT_EQ(m.inputs() & 0b00100, 0) << "back at the origin";
    m.advance(100000);
    EXPECT_EQ(m.take_trains(),
              (std::vector<std::string>{"X 3 1000.0 500.0 plein", "X -3 1000.0 500.0 plein"}));
}

TEST(MachineModel, PunchStrokeMakesOneHoleAtTheBottom) {
    MachineModel m;
    m.pin(Pin::YDir, true, 0);
    m.pin(Pin::YStep, true, 0);
    m.pin(Pin::YStep, false, 10);
    m.pin(Pin::Punch, true, 1000);
    m.advance(1000 + stroke_us / 2);
    EXPECT_EQ(m.inputs() & 0b11, 0) << "half-way: neither sensor";
    EXPECT_TRUE(m.take_holes().empty());
    m.advance(1000 + stroke_us);
    EXPECT_EQ(m.inputs() & 0b11, 0b01) << "at the bottom";
    const std::vector<ModelHole> holes = m.take_holes();
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_EQ(holes[0].x, 0);
    EXPECT_EQ(holes[0].y, 1);
    m.pin(Pin::Punch, false, 1000 + stroke_us + 3000);
    m.advance(1000 + 2 * stroke_us + 3000);
    EXPECT_EQ(m.inputs() & 0b11, 0b10) << "back at rest";
    EXPECT_TRUE(m.take_holes().empty());
}

} // namespace
