// The firmware's frame reader and reply texts, compiled for the host.
#include "protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Read {
    bool lone_lf;
    std::string code; // empty: a frame too short to have one
    int32_t number;
};

// Every frame completed by `bytes`.
std::vector<Read> read_all(const std::string& bytes) {
    fw::FrameReader reader;
    std::vector<Read> out;
    for (char c : bytes) {
        if (!reader.feed(static_cast<uint8_t>(c))) continue;
        const fw::Frame& f = reader.frame();
        std::string code;
        if (f.code) code = {static_cast<char>(f.code & 0xFF), static_cast<char>(f.code >> 8)};
        out.push_back({f.lone_lf, code, f.number});
    }
    return out;
}

struct FrameCase {
    const char* name;
    std::string bytes;
    std::vector<Read> frames;
};

class Frames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Frames, AreCutAtEachLfWithTheirCodeAndArgument) {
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
        FrameCase{"motion", "MY04000\n", {{false, "MY", 4000}}},
        FrameCase{"placeholder", "ZXxxxxx\n", {{false, "ZX", 0}}},
        FrameCase{"caseMatters", "cZxxxxx\nCZxxxxx\n", {{false, "cZ", 0}, {false, "CZ", 0}}},
        FrameCase{"sixDigits", "MY100000\n", {{false, "MY", 100000}}},
        FrameCase{"negative", "MZ-00003\n", {{false, "MZ", -3}}},
        FrameCase{"loneLf", "\n", {{true, "", 0}}},
        FrameCase{"burst",
                  "NUxxxxx\nPX05000\n\n",
                  {{false, "NU", 0}, {false, "PX", 5000}, {true, "", 0}}},
        FrameCase{"crIgnored", "OX00220\r\n", {{false, "OX", 220}}},
        FrameCase{"oneLetter", "A\n", {{false, "", 0}}}, FrameCase{"noLfNoFrame", "MX00010", {}},
        // Too long for the reader: dropped whole with its LF, the next frame is read.
        FrameCase{"tooLong", "MX0123456789012345\nMX00001\n", {{false, "MX", 1}}},
        FrameCase{"saturated", "MY999999999\n", {{false, "MY", 99999999}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ArgumentCase {
    const char* text;
    int32_t value;
};

class Arguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, ReadTheLeadingNumber) {
    const std::string t = GetParam().text;
    EXPECT_EQ(fw::argument_of(t.data(), static_cast<uint8_t>(t.size())), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Table, Arguments,
                         ::testing::Values(ArgumentCase{"00012", 12}, ArgumentCase{"xxxxx", 0},
                                           ArgumentCase{"", 0}, ArgumentCase{"-0012", -12},
                                           ArgumentCase{"12x45", 12}, ArgumentCase{"-", 0},
                                           ArgumentCase{"99999", 99999}));

TEST(ValueText, FiveDigitsZeroPaddedAndCapped) {
    const std::vector<std::pair<uint32_t, std::string>> table = {
        {0, "00000"}, {12, "00012"}, {99999, "99999"}, {100000, "99999"}, {4000000000u, "99999"}};
    for (const auto& [value, text] : table) {
        char out[5];
        fw::value_text(value, out);
        EXPECT_EQ(std::string(out, 5), text) << value;
    }
}

// Decoding as the host does it: one character is its own code; '\' is followed by the
// character that says which byte it stands for.
int decode(const std::string& s) {
    if (s.size() == 1) return static_cast<uint8_t>(s[0]);
    if (s.size() == 2 && s[0] == '\\') return s[1] == '\\' ? '\\' : s[1] - 'a' + 'A';
    return -1;
}

TEST(EepromByteText, EveryByteComesThroughAndNeverAsAReplyLetter) {
    for (int v = 0; v < 256; ++v) {
        char out[2];
        const uint8_t n = fw::eeprom_byte_text(static_cast<uint8_t>(v), out);
        const std::string text(out, n);
        for (char c : text)
            EXPECT_TRUE(c < 'A' || c > 'D') << "byte " << v << " sent as a reply letter";
        EXPECT_EQ(decode(text), v) << "byte " << v;
        const bool escaped = (v >= 'A' && v <= 'D') || v == '\\';
        EXPECT_EQ(n, escaped ? 2 : 1) << "byte " << v << ": only 65..68 and 92 take two";
    }
}

TEST(EepromByteText, EscapesAreReadable) {
    const std::vector<std::pair<uint8_t, std::string>> table = {
        {65, "\\a"}, {68, "\\d"},   {92, "\\\\"},
        {48, "0"},   {255, "\xff"}, {0, std::string(1, '\0')}};
    for (const auto& [value, text] : table) {
        char out[2];
        EXPECT_EQ(std::string(out, fw::eeprom_byte_text(value, out)), text) << int(value);
    }
}

} // namespace
