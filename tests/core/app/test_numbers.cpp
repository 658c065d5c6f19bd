/*
 * Checks the number helpers that turn text into values and values into text. Reading comes in
 * several strictnesses: val takes the longest numeric start and falls back to 0, strict_integer
 * and digits_only accept or refuse the whole text, and scan_number reports how much it consumed
 * under given rules. Writing covers rounding, zero padding, the sign column and fixed decimals.
 * The last test switches the C locale of the whole process and puts it back.
 */
#include "app/numbers.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

using namespace grivo;

TEST(Val, LenientReading) {
    struct Case {
        const char* text;
        double value;
    };
    // An exponent without digits is dropped, so "2e+" reads as 2. A space may come before the sign
    // but not after it, so " - 3" gives 0, and a comma ends the number.
    const Case cases[] = {
        {"12", 12},       {"   12", 12}, {"2,5", 2},     {"abc", 0},     {"", 0},
        {"-3.5", -3.5},   {"+7", 7},     {"12abc", 12},  {".5", 0.5},    {"1e3", 1000},
        {"1E-2", 0.01},   {"2e", 2},     {"2e+", 2},     {"-", 0},       {" - 3", 0},
        {"0.083", 0.083}, {"\t4", 4},    {"1.2.3", 1.2}, {"5173", 5173},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(val(c.text), c.value) << c.text;
}

TEST(Rounding, HalvesToEvenAndAway) {
    // Halves go to the even neighbour: 10.5 down to 10, 11.5 up to 12.
    EXPECT_EQ(round_half_even(10.5), 10);
    EXPECT_EQ(round_half_even(11.5), 12);
    EXPECT_EQ(round_half_even(-2.5), -2);
    EXPECT_EQ(round_half_even(2.4999), 2);
    EXPECT_EQ(round_half_away(2.5), 3);
    EXPECT_EQ(round_half_away(-2.5), -3);
    // Floor goes towards minus infinity; a plain cast would give 0 here.
    EXPECT_EQ(int_floor(-0.5), -1);
    EXPECT_EQ(int_floor(12.9), 12);
}

TEST(DigitPattern, FramesAndPositions) {
    EXPECT_EQ(digit_pattern(4000, 5), "04000");
    EXPECT_EQ(digit_pattern(0, 5), "00000");
    // The width is a minimum: longer numbers are not cut, and a minus sign comes on top of it.
    EXPECT_EQ(digit_pattern(100000, 5), "100000");
    EXPECT_EQ(digit_pattern(-12, 5), "-00012");
    // Halves round away from zero here; rounding to even would give 74.
    EXPECT_EQ(digit_pattern(74.5, 7), "0000075");
    EXPECT_EQ(digit_pattern(107.289, 7), "0000107");
    EXPECT_EQ(digit_pattern(2.5, 5), "00003");
}

TEST(Texts, SignSpaceAndDecimals) {
    EXPECT_EQ(with_sign_space(0), " 0");
    EXPECT_EQ(with_sign_space(250), " 250");
    EXPECT_EQ(with_sign_space(-3), "-3");
    EXPECT_EQ(real_with_sign_space(0.83), " 0.83");
    EXPECT_EQ(real_with_sign_space(-1.5), "-1.5");
    EXPECT_EQ(fixed_decimals(1.067, 2, ','), "1,07");
    EXPECT_EQ(fixed_decimals(0.083, 3), "0.083");
    EXPECT_EQ(fixed_decimals(0.004, 2), "0.00");
}

TEST(StrictInteger, WholeNumbersOnly) {
    long long v = 0;
    EXPECT_TRUE(strict_integer(" 1", v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(strict_integer("-4 ", v));
    EXPECT_EQ(v, -4);
    EXPECT_FALSE(strict_integer("", v));
    EXPECT_FALSE(strict_integer("1.5", v));
    EXPECT_FALSE(strict_integer("x", v));
    EXPECT_FALSE(strict_integer("- 4", v));
    EXPECT_FALSE(strict_integer("1e3", v));
    // Blanks around the number, tab and carriage return included, are accepted.
    EXPECT_TRUE(strict_integer("\t999999999999999999\r", v));
    EXPECT_EQ(v, 999999999999999999LL);
    // 10^20 does not fit in 64 bits, so it is refused rather than wrapped or clamped.
    EXPECT_FALSE(strict_integer("100000000000000000000", v));
}

TEST(ScanNumber, TakesWhatTheRulesAllow) {
    struct Case {
        const char* text;
        NumberRules rules;
        std::size_t length;
        double value;
        bool whole;
    };
    const NumberRules lenient;
    // The three rules are, in order: a sign is allowed, the decimal separator ('\0' for none), an
    // exponent is allowed.
    const NumberRules comma{true, ',', false};
    const NumberRules integer{true, '\0', false};
    const NumberRules digits{false, '\0', false};
    // An exponent too large for a double, as in "1e999", is still consumed in full, but the value
    // is 0. "5." takes its point and so no longer counts as whole.
    const Case cases[] = {
        {"12abc", lenient, 2, 12, true},
        {"-3.5x", lenient, 4, -3.5, false},
        {".5", lenient, 2, 0.5, false},
        {"5.", lenient, 2, 5, false},
        {"1e3", lenient, 3, 1000, false},
        {"2e+", lenient, 1, 2, true},
        {"+", lenient, 0, 0, true},
        {" 1", lenient, 0, 0, true},
        {"1e999", lenient, 5, 0, false},
        {"2,5", lenient, 1, 2, true},
        {"2,5", comma, 3, 2.5, false},
        {"2.5", comma, 1, 2, true},
        {"1e3", comma, 1, 1, true},
        {"-12.5", integer, 3, -12, true},
        {"-12", digits, 0, 0, true},
        {"0042 ", digits, 4, 42, true},
        {"12345678901234567890", lenient, 20, 12345678901234567890.0, true},
    };
    for (const Case& c : cases) {
        const ScannedNumber n = scan_number(c.text, c.rules);
        EXPECT_EQ(n.length, c.length) << c.text;
        EXPECT_DOUBLE_EQ(n.value, c.value) << c.text;
        EXPECT_EQ(n.found(), c.length > 0) << c.text;
        // With nothing found, `whole` has no meaning and the table's entry for it is not compared.
        if (n.found()) {
            EXPECT_EQ(n.whole, c.whole) << c.text;
        }
    }
    EXPECT_TRUE(scan_number("12345678901234567890").too_long);
    // This is -(2^53 + 1), which a double cannot hold: `integer` must come from the digits, not
    // from `value`.
    EXPECT_EQ(scan_number("-9007199254740993").integer, -9007199254740993LL);
}

TEST(DigitsOnly, WholeTextOfDigits) {
    // Starts at a value no digit string can give, so a success that left it unwritten would show.
    long long v = -1;
    EXPECT_TRUE(digits_only("0000074", v, 7));
    EXPECT_EQ(v, 74);
    EXPECT_TRUE(digits_only("123456789", v, 9));
    EXPECT_EQ(v, 123456789);
    // The last argument is the most digits allowed: ten digits fail against 9. Unlike
    // strict_integer, signs and blanks are refused.
    for (const char* bad : {"", "1234567890", "-1", "+1", " 1", "1 ", "1a", "1.0", "1e3"})
        EXPECT_FALSE(digits_only(bad, v, 9)) << bad;
}

TEST(Numbers, IgnoreTheCLocale) {
    // The window runs under the operator's locale; reading and writing keep "." regardless.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the next setlocale call may overwrite the string that `previous` points to.
    std::string saved = previous ? previous : "C";
    bool french = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR");
    if (!french) GTEST_SKIP() << "no French locale installed";
    EXPECT_DOUBLE_EQ(val("0.083"), 0.083);
    EXPECT_EQ(fixed_decimals(1.5, 2), "1.50");
    EXPECT_EQ(real_with_sign_space(0.83), " 0.83");
    // The checks above are EXPECT, not ASSERT, so a failure still reaches this line and later
    // tests get their locale back.
    std::setlocale(LC_NUMERIC, saved.c_str());
}
