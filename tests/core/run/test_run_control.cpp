/*
 * Checks what a run displays from its Y counter, and how a delayed start is read and then
 * triggered. Times of day are seconds since midnight, without a date. The typed answer is turned
 * into such a time once, and the timer check then compares it with the clock. The current time is
 * passed in, so the results don't depend on when the tests run.
 */
#include "run/delayed_start.h"
#include "run/run_displays.h"

#include <gtest/gtest.h>

using namespace grivo::run;

TEST(CounterDisplays, TimeAndLengthFromTheYCounter) {
    const double pas = 10 * 0.083;
    const double duree = pas * 1000 / 60;
    struct Case {
        const char* labely;
        double poincon_pas, pas_debut;
        const char *temps, *longueur;
    };
    // Both values use y = labely + poincon_pas, but only the length subtracts the start bound. In
    // the last row y = 1303: the time is 1303 x 13.83 ms = 18.0 s, the length (1303 - 1000) x 0.83
    // mm = 0.251 m. Lengths are rounded down, so -80.51 mm shows as -0.081 m.
    const Case cases[] = {
        {"100", 3, 0, "0 mn 01 s", "0.085 m"},     // y = 103, t = 1424.8 ms
        {"13517", 3, 0, "3 mn 07 s", "11.221 m"},  // L > 10
        {"49997", 3, 0, "11 mn 31 s", "41.500 m"}, // ten minutes and more
        {"0", 3, 100, "0 mn 00 s", "-0.081 m"},    // the counters zeroed by RAZ
        {"1300", 3, 1000, "0 mn 18 s", "0.251 m"}, // from the start bound on
    };
    for (const Case& c : cases) {
        const CounterDisplays d =
            affichage_compteurs(c.labely, c.poincon_pas, duree, pas, c.pas_debut);
        EXPECT_EQ(d.temps, c.temps) << c.labely;
        EXPECT_EQ(d.longueur, c.longueur) << c.labely;
    }
}

TEST(DelayedStart, AnswerReadAsATimeOfDay) {
    const int now = 14 * 3600 + 30 * 60 + 5;
    EXPECT_EQ(texte_heure(now), "14:30:05");
    EXPECT_EQ(texte_heure(0), "00:00:00");
    EXPECT_EQ(texte_heure(86399), "23:59:59");

    struct Case {
        const char* answer;
        int heure; // -1: refused
        bool now;
    };
    // Hours may have one digit, but minutes and seconds need two. Only an answer equal to the
    // current second starts at once: "14:30" is five seconds before now and does not.
    const Case cases[] = {
        {"14:30:05", now, true}, // the default answer kept
        {" 14:30:05 ", now, true},
        {"14:30", 14 * 3600 + 30 * 60, false},
        {"9:05", 9 * 3600 + 5 * 60, false},
        {"00:00", 0, false},
        {"23:59:59", 86399, false},
        {"", -1, false},
        {"   ", -1, false},
        {"25:00", -1, false},
        {"14:60", -1, false},
        {"14:3", -1, false},
        {"14h30", -1, false},
        {"1430", -1, false},
        {"14:30:", -1, false},
        {"14:30:5", -1, false},
        {"-1:30", -1, false},
        {"14:30 demain", -1, false},
    };
    for (const Case& c : cases) {
        const DelayedStart d = reponse_perfo_retard(c.answer, now);
        EXPECT_EQ(d.ok, c.heure >= 0) << c.answer;
        if (!d.ok) {
            EXPECT_FALSE(d.message.empty()) << c.answer;
            // A refused answer has no start time to compare. Midnight is a valid 0, which is why
            // -1 marks refusal in the table.
            continue;
        }
        EXPECT_EQ(d.heure_depart, c.heure) << c.answer;
        EXPECT_EQ(d.demarrer_maintenant, c.now) << c.answer;
        EXPECT_EQ(d.Label_defautP, "Début perforation différé à : " + texte_heure(c.heure));
    }
    EXPECT_EQ(reponse_perfo_retard("", now).message,
              "Perforation différée annulée : aucune heure de démarrage");
    EXPECT_EQ(reponse_perfo_retard("midi", now).message,
              "Heure de démarrage non valide : « midi » (format attendu hh:mn)");
}

TEST(DelayedStart, TimerTickComparesTimesOfDayOnly) {
    // The clock must be strictly past the chosen time: 36000 is due for 35999, but not for 36000.
    EXPECT_TRUE(depart_differe_du(36000, 35999, false));
    EXPECT_FALSE(depart_differe_du(36000, 36000, false));
    EXPECT_FALSE(depart_differe_du(100, 86000, false));  // no date: not before midnight passes
    EXPECT_FALSE(depart_differe_du(36000, 35999, true)); // a run was started since start-up
}
