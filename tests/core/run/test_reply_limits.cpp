// How long each frame's reply is awaited: twice the machine's work plus the margin, from the
// settings as typed; a setting that is no time gives none of its own.
#include "run/reply_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace grivo::run;

TEST(ReplyLimits, TwiceTheWorkPlusTheMargin) {
    EXPECT_EQ(kMargeReponseMs, 2000);
    EXPECT_EQ(limite_reponse_ms(0), 2000);
    EXPECT_EQ(limite_reponse_ms(1500), 5000);
    EXPECT_EQ(limite_reponse_ms(-300), 2000);
    EXPECT_EQ(limite_reponse_ms(std::nan("")), 2000);
    EXPECT_EQ(limite_reponse_ms(std::numeric_limits<double>::infinity()), 2000);
}

TEST(ReplyLimits, TheWorkOfEachFrameFromItsSettings) {
    // A move: its steps (either way) at the period in microseconds.
    EXPECT_EQ(duree_mouvement_ms(5000, "1000"), 5000);
    EXPECT_EQ(duree_mouvement_ms(-200, "500"), 100);
    EXPECT_EQ(duree_mouvement_ms(200, "abc"), 0);
    EXPECT_EQ(duree_mouvement_ms(200, "-500"), 0);
    // The origin search: across the machine's width and back.
    EXPECT_EQ(duree_origine_ms(1420, "500"), 1420);
    // A stroke: the pulse and the delay, in milliseconds.
    EXPECT_EQ(duree_poincon_ms("2", "12"), 14);
    EXPECT_EQ(duree_poincon_ms("x", "12"), 12);
}

TEST(ReplyLimits, TheDefaultWidthIsTheWidestTrackPlusTheOriginOffset) {
    EXPECT_EQ(largeur_par_defaut({"25", "1200", "42"}, "220"), 1420);
    EXPECT_EQ(largeur_par_defaut({"-50", "abc"}, "220"), 220);
    EXPECT_EQ(largeur_par_defaut({}, "0"), 0);
}
