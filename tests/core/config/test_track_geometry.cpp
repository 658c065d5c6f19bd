/*
 * Tests the calculation of track positions in motor steps from the texts of the settings, and the
 * displays in millimetres. calculer_positions parses the texts, takes the whole part of the note
 * count, and returns one entry per track in the order they are to be written, or a message and no
 * positions when it refuses.
 */
#include "config/track_geometry.h"

#include <gtest/gtest.h>

#include <string>

using namespace grivo::config;

namespace {

TrackGeometryInput defaults(bool inverse = false) {
    return {"29", "6.3", "4.2", "0.21", inverse};
}

} // namespace

TEST(TrackGeometry, DefaultsGiveTwentyStepsApart) {
    const auto r = calculer_positions(defaults());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.positions.size(), 29u);
    for (int k = 1; k <= 29; ++k) {
        EXPECT_EQ(r.positions[k - 1].track, k);
        // The first track lies at 6.3 / 0.21 = 30 steps and each next one 4.2 / 0.21 = 20 further,
        // so track 29 is at 30 + 20 * 28 = 590.
        EXPECT_EQ(r.positions[k - 1].text, std::to_string(30 + 20 * (k - 1))) << k;
    }
    EXPECT_EQ(r.positions.back().text, "590");
}

TEST(TrackGeometry, ReverseOrderWritesFromTheLastTrack) {
    const auto r = calculer_positions(defaults(true));
    ASSERT_EQ(r.positions.size(), 29u);
    // The reverse order swaps the tracks, not the positions: the texts still rise from 30 to 590,
    // but the first belongs to track 29.
    EXPECT_EQ(r.positions.front().track, 29);
    EXPECT_EQ(r.positions.front().text, "30");
    EXPECT_EQ(r.positions.back().track, 1);
    EXPECT_EQ(r.positions.back().text, "590");

    TrackGeometryInput five = defaults(true);
    five.nbTouches = "5";
    const auto r5 = calculer_positions(five);
    ASSERT_EQ(r5.positions.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(r5.positions[k].track, 5 - k);
        if (k) {
            EXPECT_GT(std::stoi(r5.positions[k].text), std::stoi(r5.positions[k - 1].text));
        }
    }
}

TEST(TrackGeometry, RoundingAndCounts) {
    struct Case {
        TrackGeometryInput in;
        std::size_t count;
        const char* first;
        const char* second;
    };
    // Halves go to the even number: 10.5 gives 10 and 11.5 gives 12. The row with -3 notes and a
    // step of "0" is still ok, so a count below one gives an empty result before the step matters.
    const Case cases[] = {
        {{"29", "0", "4.2", "0.21", false}, 29, "0", "20"},      // talon 0
        {{"12.5", "6.3", "4.2", "0.21", false}, 12, "30", "50"}, // whole part of N
        {{"2", "10.5", "1", "1", false}, 2, "10", "12"},         // halves to even
        {{"3", "-2", "1", "1", false}, 3, "-2", "-1"},
        {{"0", "6.3", "4.2", "0.21", false}, 0, "", ""},
        {{"-3", "6.3", "4.2", "0", false}, 0, "", ""},
        {{"0.9", "6.3", "4.2", "0.21", false}, 0, "", ""},
    };
    for (const auto& c : cases) {
        const auto r = calculer_positions(c.in);
        EXPECT_TRUE(r.ok) << c.in.nbTouches;
        ASSERT_EQ(r.positions.size(), c.count) << c.in.nbTouches;
        // With no positions there is nothing to index.
        if (c.count < 2) continue;
        EXPECT_EQ(r.positions[0].text, c.first) << c.in.nbTouches;
        EXPECT_EQ(r.positions[1].text, c.second) << c.in.nbTouches;
        EXPECT_EQ(r.positions.back().track, static_cast<int>(c.count));
    }
}

TEST(TrackGeometry, RefusalsWriteNothing) {
    struct Case {
        TrackGeometryInput in;
        const char* message;
    };
    // "abc" reads as 0, so it gets the same refusal as a step of zero.
    const Case cases[] = {
        {{"29", "6.3", "4.2", "0", false},
         "Calcul impossible : le pas moteur X (Pas moteur) ne doit pas être nul."},
        {{"29", "6.3", "4.2", "abc", true},
         "Calcul impossible : le pas moteur X (Pas moteur) ne doit pas être nul."},
        {{"64", "6.3", "4.2", "0.21", false}, "Calcul impossible : 63 notes au plus."},
    };
    for (const auto& c : cases) {
        const auto r = calculer_positions(c.in);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(r.positions.empty());
    }
    TrackGeometryInput full = defaults();
    // 63 is the largest count accepted; 64 is refused above.
    full.nbTouches = "63";
    const auto r = calculer_positions(full);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.positions.size(), 63u);
}

TEST(TrackGeometry, MillimetreDisplays) {
    // One step in X shows as 0.23 mm, so 100 steps give 23. A value that is not negative has a
    // space where the minus sign would stand.
    EXPECT_EQ(affichage_mm_x("100"), " 23");
    EXPECT_EQ(affichage_mm_x("-10"), "-2.3");
    EXPECT_EQ(affichage_mm_x("abc"), " 0");
    EXPECT_EQ(affichage_mm_y("10", 0.83), " 8.3");
    EXPECT_EQ(affichage_mm_y("4", 0.0), " 0");
}
