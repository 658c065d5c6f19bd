// The values of the calibration sweeps and where they stop.

#include "manual/calibration_sweep.h"

#include <gtest/gtest.h>

using namespace grivo::manual;

TEST(CalibrationSweep, StepDurationsGoDownBy50AndNeverReachZero) {
    struct Case {
        const char* text;
        bool ok;
        long long value;
    };
    // 51 gives 1, the smallest duration accepted; 50 would give 0 and is refused. Blanks around
    // the number are accepted, decimals are not.
    const Case cases[] = {{"5000", true, 4950}, {" 51 ", true, 1}, {"50", false, 0},
                          {"20", false, 0},     {"-5", false, 0},  {"abc", false, 0},
                          {"4950.5", false, 0}, {"", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SweepValue s = duree_suivante(c.text, "Vitesse X");
        EXPECT_EQ(s.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(s.value, c.value);
            EXPECT_TRUE(s.message.empty());
        } else {
            // Searching backwards from position 0 can match only at the start, so this is a test
            // of the message's prefix.
            EXPECT_EQ(s.message.rfind("Calibration arrêtée : Vitesse X ", 0), 0u) << s.message;
        }
    }
}

// The delay is twice the pulse, so a stroke lasts three times the pulse. From 330 the next pulse
// would be 335, hence the 1005 ms quoted in the refusal.
TEST(CalibrationSweep, PulsesGoUpBy5UntilTheStrokeWouldOutlastTheWatchdog) {
    EXPECT_EQ(impulsion_suivante("2").value, 7);
    EXPECT_EQ(delai_pour_impulsion(27), 54);
    // 330 + 660 = 990 ms: still a stroke; 335 + 670 = 1005 ms: not.
    EXPECT_TRUE(impulsion_suivante("325").ok);
    EXPECT_EQ(impulsion_suivante("325").value, 330);
    const SweepValue past = impulsion_suivante("330");
    EXPECT_FALSE(past.ok);
    EXPECT_NE(past.message.find("1005 ms"), std::string::npos) << past.message;
    EXPECT_FALSE(impulsion_suivante("2x").ok);
}
