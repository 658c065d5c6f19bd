/*
 * Checks the text built for a controller frame: a two-letter code, the argument rounded to a whole
 * number and zero-padded to five places, then a newline. Two tables drive the text and numeric
 * arguments, and two plain tests cover a missing argument and the byte count.
 */
#include "link/frame.h"

#include <gtest/gtest.h>

using grivo::link::frame;

namespace {

struct TextCase {
    const char* code;
    const char* argument;
    const char* expected;
};

class FrameFromText : public ::testing::TestWithParam<TextCase> {};

TEST_P(FrameFromText, ReadsTheLeadingNumberAndPadsIt) {
    const TextCase& c = GetParam();
    EXPECT_EQ(frame(c.code, std::string_view(c.argument)), c.expected);
}

// Reading stops at the first character that cannot continue the number: "12abc" gives 12, "1,5"
// gives 1, empty text gives 0. Five places are a minimum, so "100000" keeps its six digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, FrameFromText,
    ::testing::Values(TextCase{"MY", "4000", "MY04000\n"}, TextCase{"MY", "100000", "MY100000\n"},
                      TextCase{"PX", "12abc", "PX00012\n"}, TextCase{"PX", "", "PX00000\n"},
                      TextCase{"PX", "  7", "PX00007\n"}, TextCase{"MZ", "2.5", "MZ00003\n"},
                      TextCase{"MZ", "-2.5", "MZ-00003\n"}, TextCase{"MZ", "-12", "MZ-00012\n"},
                      TextCase{"OX", "1e3", "OX01000\n"}, TextCase{"OX", "1,5", "OX00001\n"}));

struct NumberCase {
    double argument;
    const char* expected;
};

class FrameFromNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FrameFromNumber, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(frame("MX", GetParam().argument), GetParam().expected);
}

// The minus sign comes on top of the five digits. -0.4 rounds to zero and must not leave a "-"
// behind.
INSTANTIATE_TEST_SUITE_P(
    Numbers, FrameFromNumber,
    ::testing::Values(NumberCase{4000, "MX04000\n"}, NumberCase{0, "MX00000\n"},
                      NumberCase{2.5, "MX00003\n"}, NumberCase{3.5, "MX00004\n"},
                      NumberCase{2.4999, "MX00002\n"}, NumberCase{-2.5, "MX-00003\n"},
                      NumberCase{-0.4, "MX00000\n"}, NumberCase{99999.6, "MX100000\n"},
                      NumberCase{1234567, "MX1234567\n"}));

TEST(Frame, WithoutArgumentSendsTheLiteralPlaceholder) {
    EXPECT_EQ(frame("ZX"), "ZXxxxxx\n");
    EXPECT_EQ(frame("cZ"), "cZxxxxx\n");
}

// Two letters, five digits and one newline make the eight bytes.
TEST(Frame, EightBytesForAFiveDigitArgument) {
    const std::string f = frame("MY", 4000.0);
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(f.back(), '\n');
    EXPECT_EQ(f.find('\r'), std::string::npos);
}

} // namespace
