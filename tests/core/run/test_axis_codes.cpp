/*
 * Checks three things that share no state: the two-letter codes chosen from boolean settings, the
 * counting of good strokes during a Z calibration, and the wording of link and save failures. Only
 * the calibration depends on the order of calls.
 */
#include "run/axis_codes.h"
#include "run/run_messages.h"

#include <gtest/gtest.h>

using namespace grivo::run;

TEST(AxisCodes, FromTheSettings) {
    struct Case {
        bool Demipas, SensX;
        const char* code;
    };
    // Half steps make the first letter lower case, and a false SensX makes the second one lower
    // case.
    for (const Case& c : {Case{false, true, "MX"}, Case{false, false, "Mx"}, Case{true, true, "mX"},
                          Case{true, false, "mx"}})
        EXPECT_STREQ(code_deplacement_x(c.Demipas, c.SensX), c.code);
    EXPECT_STREQ(code_origine(false), "OR");
    EXPECT_STREQ(code_origine(true), "oR");
    EXPECT_STREQ(code_poincon(true), "CZ");
    EXPECT_STREQ(code_poincon(false), "cZ");
}

TEST(AxisCodes, ZCalibrationCountsTwoGoodStrokesAfterAnError) {
    bool vue = false, arret = false;
    std::int16_t apres = 0;
    // The struct refers to these three locals, so the effect of each call is read back from them.
    const ZCalibration z{vue, apres, arret};
    cycle_reussi(z);
    EXPECT_EQ(apres, 0) << "no cycle error seen: nothing counts";
    vue = true;
    struct Step {
        std::int16_t apres;
        bool vue, arret;
    };
    // The steps continue from one another: two calls raise the count to 2, and the third finds it
    // there, clears vue and sets arret, leaving the count at 2.
    for (const Step& s : {Step{1, true, false}, Step{2, true, false}, Step{2, false, true}}) {
        cycle_reussi(z);
        EXPECT_EQ(apres, s.apres);
        EXPECT_EQ(vue, s.vue);
        EXPECT_EQ(arret, s.arret);
    }
}

TEST(RunMessages, LinkAndSaveFailures) {
    EXPECT_EQ(liaison_perdue(7), "Liaison perdue avec la machine (port COM7)");
    EXPECT_EQ(reprise_sans_liaison(12),
              "Liaison fermée avec la machine (port COM12) : reconnecter avant de Continuer");
    EXPECT_EQ(contexte_non_sauvegarde("Erreur repos poinçon", "disque plein"),
              "Erreur repos poinçon - Contexte non sauvegardé : disque plein");
    // With no fault text in front, the " - " separator goes too.
    EXPECT_EQ(contexte_non_sauvegarde("", "disque plein"),
              "Contexte non sauvegardé : disque plein");
}
