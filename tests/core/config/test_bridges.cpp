/*
 * Checks the search for bridge lengths, the material left between punched holes, over pairs of
 * counts a and b. calculer_ponts reads its figures as text and returns either a refusal with a
 * message or a list that may be empty. Each solution carries a visible row and a hidden one,
 * rowInt, from which counts_of_row recovers the pair. expect_consistent applies the common rules
 * to whole lists.
 */
#include "config/bridges.h"

#include <gtest/gtest.h>

using namespace grivo::config;

namespace {

// Every listed solution lies strictly in the range and its hidden row gives back its counts.
void expect_consistent(const BridgeResult& r, double mini, double maxi) {
    for (std::size_t i = 0; i < r.solutions.size(); ++i) {
        const auto& s = r.solutions[i];
        EXPECT_GT(s.L, mini);
        EXPECT_LT(s.L, maxi);
        EXPECT_EQ(counts_of_row(s.rowInt), std::make_pair(s.a, s.b)) << s.rowInt;
        // Solutions rise by a, then by b, which also rules out duplicates.
        if (i) {
            const auto& p = r.solutions[i - 1];
            EXPECT_TRUE(p.a < s.a || (p.a == s.a && p.b < s.b)) << i;
        }
    }
}

} // namespace

TEST(Bridges, DefaultsGiveTwentyThreeSolutions) {
    // A 3 mm punch holds 36 whole steps of 0.083 mm. For a = 1 and b = 13 that makes 49 steps, or
    // 4.067 mm; less the punch, 1.067 mm remains, shown as 1.07.
    const auto r = calculer_ponts("0.083", "3", "1.00", "1.50", '.');
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.solutions.size(), 23u);
    const auto& first = r.solutions.front();
    EXPECT_EQ(first.a, 1);
    EXPECT_EQ(first.b, 13);
    EXPECT_EQ(first.row, "        1.07              0.083");
    EXPECT_EQ(first.rowInt, "      1.07      0.083      01      13");
    EXPECT_EQ(first.rowInt.substr(27, 2), "01");
    EXPECT_EQ(first.rowInt.substr(35, 2), "13");

    // With a = 10 the punch holds 3 whole advances; b = 2 makes 5, so 50 steps or 4.15 mm, less 3
    // mm. One advance fewer gives 0.32 mm, one more 1.98 mm, both out of range.
    int forTen = 0;
    for (const auto& s : r.solutions) {
        if (s.a != 10) continue;
        ++forTen;
        EXPECT_EQ(s.b, 2);
        EXPECT_NEAR(s.L, 1.15, 1e-9);
        EXPECT_EQ(s.row, "        1.15              0.830");
    }
    EXPECT_EQ(forTen, 1);
    expect_consistent(r, 1.0, 1.5);

    // The separator changes the rows only; the input texts keep their point.
    const auto comma = calculer_ponts("0.083", "3", "1.00", "1.50", ',');
    EXPECT_EQ(comma.solutions.front().row, "        1,07              0,083");
    EXPECT_EQ(counts_of_row(comma.solutions.front().rowInt), std::make_pair(1, 13));
}

TEST(Bridges, BoundsAreStrict) {
    // Step 0.5 mm, punch 2 mm: bridge lengths 1, 1.5 and 2 mm are exact in binary.
    const auto inside = calculer_ponts("0.5", "2", "1", "2", '.');
    // Lengths of exactly 1 and 2 mm are left out, leaving 1.5 mm.
    ASSERT_EQ(inside.solutions.size(), 1u);
    EXPECT_EQ(inside.solutions[0].a, 1);
    EXPECT_EQ(inside.solutions[0].b, 3);

    const auto wider = calculer_ponts("0.5", "2", "0.99", "2.01", '.');
    EXPECT_EQ(wider.solutions.size(), 7u);
    expect_consistent(wider, 0.99, 2.01);
}

TEST(Bridges, EmptyLists) {
    struct Case {
        const char* pasmotY;
        const char* poincon;
        const char* mini;
        const char* maxi;
    };
    const Case cases[] = {
        {"0.083", "0.05", "0", "10"},   // punch shorter than one motor step
        {"0.083", "3", "1.5", "1.5"},   // Mini = Maxi
        {"0.083", "3", "2", "1"},       // Mini > Maxi
        {"-0.083", "3", "-100", "100"}, // negative step: no count
    };
    for (const auto& c : cases) {
        // An empty list is a valid answer, unlike the refusals below: `ok` stays true.
        const auto r = calculer_ponts(c.pasmotY, c.poincon, c.mini, c.maxi, '.');
        EXPECT_TRUE(r.ok) << c.pasmotY << " " << c.poincon;
        EXPECT_TRUE(r.solutions.empty()) << c.pasmotY << " " << c.poincon;
    }
}

TEST(Bridges, Refusals) {
    struct Case {
        const char* pasmotY;
        const char* maxi;
    };
    // "abc" reads as a zero step. The other two are refused for their size: 0.00001 mm cuts the
    // punch into 300000 steps, and 1e9 mm spans 10^12 steps of 0.001 mm.
    const Case cases[] = {{"0", "1.5"}, {"abc", "1.5"}, {"0.00001", "1.5"}, {"0.001", "1e9"}};
    for (const auto& c : cases) {
        const auto r = calculer_ponts(c.pasmotY, "3", "0", c.maxi, '.');
        EXPECT_FALSE(r.ok) << c.pasmotY;
        EXPECT_FALSE(r.message.empty()) << c.pasmotY;
        EXPECT_TRUE(r.solutions.empty()) << c.pasmotY;
    }
    EXPECT_EQ(calculer_ponts("0", "3", "1", "1.5", '.').message,
              "Calcul impossible : le pas moteur Y (Pas moteur) ne doit pas être nul.");
}

TEST(Bridges, WideRowsKeepTheirCounts) {
    const auto r = calculer_ponts("1", "150", "0", "1000", '.');
    ASSERT_TRUE(r.ok);
    // Makes sure the list really holds rows wider than usual, or the round trip below would prove
    // nothing about them.
    bool wide = false;
    for (const auto& s : r.solutions)
        wide = wide || (s.a >= 100 && s.L >= 10);
    EXPECT_TRUE(wide);
    EXPECT_EQ(r.solutions.size(), 4020u);
    expect_consistent(r, 0, 1000);

    // Wide figures push the counts to the right, so they can't be read at the fixed columns 27 and
    // 35.
    EXPECT_EQ(counts_of_row("      150.00      100.000      100      07"), std::make_pair(100, 7));
    // Refused: no fields, too few, a count that is not a number, and one field too many.
    for (const char* bad :
         {"", "abc", "        1.07              0.083", "      1.07      0.083      01      x3",
          "      1.07      0.083      01      13      9"})
        EXPECT_EQ(counts_of_row(bad), std::nullopt) << bad;
}
