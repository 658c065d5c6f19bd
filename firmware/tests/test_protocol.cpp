// The firmware's frame reader and reply texts, compiled for the host.
#include "protocol.h"
#include "ring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Read {
    bool lone_lf;
    std::string code; // empty: a frame too short to have one
    int32_t number;
};

// Every frame completed by `bytes`, each chunk fed at its time in milliseconds.
std::vector<Read> read_all(const std::vector<std::pair<uint16_t, std::string>>& chunks) {
    fw::FrameReader reader;
    std::vector<Read> out;
    for (const auto& [ms, bytes] : chunks)
        for (char c : bytes) {
            if (!reader.feed(static_cast<uint8_t>(c), ms)) continue;
            const fw::Frame& f = reader.frame();
            std::string code;
            if (!f.lone_lf)
                code = {static_cast<char>(f.code & 0xFF), static_cast<char>(f.code >> 8)};
            out.push_back({f.lone_lf, code, f.number});
        }
    return out;
}

struct FrameCase {
    const char* name;
    std::vector<std::pair<uint16_t, std::string>> bytes; // (ms, bytes) in order
    std::vector<Read> frames;
};

class Frames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Frames, OnlyWholeFramesAreRead) {
    const std::vector<Read> got = read_all(GetParam().bytes);
    const std::vector<Read>& want = GetParam().frames;
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].lone_lf, want[i].lone_lf) << i;
        EXPECT_EQ(got[i].code, want[i].code) << i;
        EXPECT_EQ(got[i].number, want[i].number) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Frames,
    ::testing::Values(
        FrameCase{"motion", {{0, "MY04000\n"}}, {{false, "MY", 4000}}},
        FrameCase{"placeholder", {{0, "ZXxxxxx\n"}}, {{false, "ZX", 0}}},
        FrameCase{"caseMatters", {{0, "cZxxxxx\nCZxxxxx\n"}}, {{false, "cZ", 0}, {false, "CZ", 0}}},
        FrameCase{"sixDigits", {{0, "MY100000\n"}}, {{false, "MY", 100000}}},
        FrameCase{"negative", {{0, "MZ-00003\n"}}, {{false, "MZ", -3}}},
        FrameCase{"loneLf", {{0, "\n"}}, {{true, "", 0}}},
        FrameCase{"burst",
                  {{0, "NUxxxxx\nPX05000\n\n"}},
                  {{false, "NU", 0}, {false, "PX", 5000}, {true, "", 0}}},
        FrameCase{"crLf", {{0, "OX00220\r\n\r\n"}}, {{false, "OX", 220}, {true, "", 0}}},
        FrameCase{"saturated", {{0, "MY999999999\n"}}, {{false, "MY", 99999999}}},
        FrameCase{"noLfNoFrame", {{0, "MX00010"}}, {}},
        // A frame cut short: the letter where its digits go on starts the next one.
        FrameCase{"cutByALetter", {{0, "MX12"}, {400, "CZxxxxx\n"}}, {{false, "CZ", 0}}},
        FrameCase{"cutArgument", {{0, "ON000"}, {10, "cZxxxxx\n"}}, {{false, "cZ", 0}}},
        FrameCase{"cutBlanks", {{0, "ONxx"}, {10, "cZxxxxx\n"}}, {{false, "cZ", 0}}},
        // Bytes out of place drop the frame, and its LF asks for nothing.
        FrameCase{"strayByte", {{0, "M?X00012\nMX00001\n"}}, {{false, "MX", 1}}},
        FrameCase{"digitFirst", {{0, "0\n"}}, {}}, FrameCase{"oneLetter", {{0, "A\n"}}, {}},
        FrameCase{"noArgument", {{0, "ON\n"}}, {}}, FrameCase{"signAlone", {{0, "MX-\n"}}, {}},
        FrameCase{"fourBlanks", {{0, "MXxxxx\n"}}, {}},
        FrameCase{"sixBlanks", {{0, "MXxxxxxx\n"}}, {}},
        FrameCase{"twoCr", {{0, "MX00012\r\r\n"}}, {}},
        FrameCase{"tooLong", {{0, "MX0123456789012345\nMX00001\n"}}, {{false, "MX", 1}}},
        // Nine digits at most, a sign besides: one digit more drops the frame.
        FrameCase{"tenDigits", {{0, "MX0000000001\nMX00002\n"}}, {{false, "MX", 2}}},
        FrameCase{"signAndNineDigits", {{0, "MZ-000000003\n"}}, {{false, "MZ", -3}}},
        FrameCase{"signAndTenDigits", {{0, "MZ-0000000003\nMX00002\n"}}, {{false, "MX", 2}}},
        // Left unfinished a second: dropped; the rest of it is not a frame either.
        FrameCase{"timedOut", {{0, "MX000"}, {1100, "12\n"}}, {}},
        FrameCase{"slowButInTime", {{0, "MX000"}, {900, "12\n"}}, {{false, "MX", 12}}},
        FrameCase{"loneLfAfterATimeout", {{0, "MX000"}, {2000, "\n"}}, {{true, "", 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Frames, TheTextOfTheFrameIsKept) {
    fw::FrameReader reader;
    bool done = false;
    for (char c : std::string("MX12\n"))
        done = reader.feed(static_cast<uint8_t>(c), 0);
    ASSERT_TRUE(done);
    EXPECT_EQ(std::string(reader.text(), reader.length()), "MX12");
}

TEST(Frames, ExpireDropsAFrameWithoutAnotherByte) {
    fw::FrameReader reader;
    for (char c : std::string("MX00012"))
        reader.feed(static_cast<uint8_t>(c), 100);
    reader.expire(1200);
    EXPECT_TRUE(reader.feed('\n', 1201));
    EXPECT_TRUE(reader.frame().lone_lf) << "the frame went; the LF stands alone";
}

TEST(ValueText, FiveDigitsZeroPaddedAndCapped) {
    const std::vector<std::pair<uint32_t, std::string>> table = {
        {0, "00000"}, {12, "00012"}, {99999, "99999"}, {100000, "99999"}, {4000000000u, "99999"}};
    for (const auto& [value, text] : table) {
        char out[5];
        fw::value_text(value, out);
        EXPECT_EQ(std::string(out, 5), text) << value;
    }
}

// The send queue: a byte waits while the queue is full, within a bound; past it, the byte is
// dropped rather than the main loop stopped for good.
TEST(SendQueue, WaitsForRoomWithinABound) {
    fw::Ring<4> ring;
    for (uint8_t b = 0; b < 4; ++b)
        ASSERT_TRUE(ring.push(b));
    uint16_t ms = 0;
    int readings = 0;
    // Nothing empties it: the clock moves one millisecond a reading.
    EXPECT_FALSE(ring.push_within(
        9,
        [&] {
            ++readings;
            return ms++;
        },
        50));
    EXPECT_LE(readings, 60);
    // Emptied meanwhile: the byte goes in.
    int calls = 0;
    EXPECT_TRUE(ring.push_within(
        7,
        [&] {
            if (++calls == 3) ring.pop();
            return ms;
        },
        50));
    EXPECT_TRUE(ring.full());
}

} // namespace
