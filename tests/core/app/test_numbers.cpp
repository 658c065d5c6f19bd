#include "app/numbers.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

using namespace grivo;

TEST(Val, LenientReading) {
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {"12", 12},       {"   12", 12},    {"2,5", 2},     {"abc", 0},     {"", 0},
        {"-3.5", -3.5},   {"+7", 7},       {"12abc", 12},  {".5", 0.5},    {"1e3", 1000},
        {"1E-2", 0.01},   {"2e", 2},       {"2e+", 2},     {"-", 0},       {" - 3", 0},
        {"0.083", 0.083}, {"\t4", 4},      {"1.2.3", 1.2}, {"5173", 5173},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(val(c.text), c.value) << c.text;
}

TEST(Rounding, HalvesToEvenAndAway) {
    EXPECT_EQ(round_half_even(10.5), 10);
    EXPECT_EQ(round_half_even(11.5), 12);
    EXPECT_EQ(round_half_even(-2.5), -2);
    EXPECT_EQ(round_half_even(2.4999), 2);
    EXPECT_EQ(round_half_away(2.5), 3);
    EXPECT_EQ(round_half_away(-2.5), -3);
    EXPECT_EQ(int_floor(-0.5), -1);
    EXPECT_EQ(int_floor(12.9), 12);
}

TEST(DigitPattern, FramesAndPositions) {
    EXPECT_EQ(digit_pattern(4000, 5), "04000");
    EXPECT_EQ(digit_pattern(0, 5), "00000");
    EXPECT_EQ(digit_pattern(100000, 5), "100000");
    EXPECT_EQ(digit_pattern(-12, 5), "-00012");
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
}

TEST(Numbers, IgnoreTheCLocale) {
    // The window runs under the operator's locale; reading and writing keep "." regardless.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    bool french = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR");
    if (!french) GTEST_SKIP() << "no French locale installed";
    EXPECT_DOUBLE_EQ(val("0.083"), 0.083);
    EXPECT_EQ(fixed_decimals(1.5, 2), "1.50");
    EXPECT_EQ(real_with_sign_space(0.83), " 0.83");
    std::setlocale(LC_NUMERIC, saved.c_str());
}
