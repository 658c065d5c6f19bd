/*
 * Checks the arithmetic on step counters and head moves, most of it starting from settings or
 * replies held as text. The cases fix how halves are rounded, where a 16-bit or 32-bit counter
 * overflows, and what text that isn't a number does. Results that can fail carry ok and a message,
 * and their value counts only when ok is true. The functions keep no state: earlier values, such
 * as the direction or the largest loss, are passed in and come back in the result.
 */
#include "run/counters.h"
#include "run/head_moves.h"
#include "run/step_loss.h"

#include <gtest/gtest.h>

#include <limits>

using namespace grivo::run;

TEST(Counters, XIsSixteenBitsYThirtyTwo) {
    struct Case {
        std::int16_t x;
        const char* n;
        bool sens;
        bool ok;
        std::int32_t value;
    };
    // Halves go to the even number, so "2.5" adds 2 and "3.5" adds 4, and text that is no number
    // adds 0. The last four rows surround the 16-bit limits: 32667 + 100 = 32767 fits, while 32700
    // + 100 = 32800 is refused instead of wrapping.
    const Case cases[] = {
        {0, "200", true, true, 200},
        {100, "20", false, true, 80},
        {0, "2.5", true, true, 2},
        {0, "3.5", true, true, 4},
        {0, "abc", true, true, 0},
        {32667, "100", true, true, 32767},
        {32700, "100", true, false, 0},
        {-32700, "100", false, false, 0},
        {-32668, "100", false, true, -32768},
    };
    for (const Case& c : cases) {
        const CounterUpdate u = compteur_x_apres(c.x, c.n, c.sens);
        EXPECT_EQ(u.ok, c.ok) << c.x << " " << c.n;
        if (c.ok) {
            EXPECT_EQ(u.value, c.value) << c.x << " " << c.n;
        }
        EXPECT_EQ(u.message.empty(), c.ok);
    }
    EXPECT_EQ(compteur_x_de(220.5).value, 220);
    EXPECT_FALSE(compteur_x_de(99999).ok); // a five-digit "D" value may not fit

    // Y has no direction argument: the sign in the text gives it.
    EXPECT_EQ(compteur_y_apres(8, " 5").value, 13);
    EXPECT_EQ(compteur_y_apres(10, "-3").value, 7);
    EXPECT_EQ(compteur_y_apres(70000, "40000").value, 110000);
    // The sum would be one more than the largest 32-bit value.
    EXPECT_FALSE(compteur_y_apres(std::numeric_limits<std::int32_t>::max() - 10, "11").ok);

    EXPECT_EQ(pas_moteur_y("20", "10"), 200);
    EXPECT_EQ(pas_moteur_y("200", "1"), 200);
}

TEST(Counters, PunchLengthAndFirstY) {
    struct Case {
        const char* poincon;
        double P;
        std::int32_t y; // P / 2, halves to even
    };
    // P is the punch length divided by the 0.83 mm step, with the fraction dropped: 4 / 0.83 =
    // 4.82 gives 4. Half of P then starts the Y counter: 3 / 2 = 1.5 gives 2, and 5 / 2 = 2.5 also
    // gives 2.
    const Case cases[] = {{"3", 3, 2}, {"4.2", 5, 2}, {"6", 7, 4}, {"4", 4, 2}, {"0.5", 0, 0}};
    for (const Case& c : cases) {
        const PunchLength l = longueur_poincon(c.poincon, 10 * 0.083);
        ASSERT_TRUE(l.ok) << c.poincon;
        EXPECT_EQ(l.P, c.P) << c.poincon;
        EXPECT_EQ(l.poincon_pas, c.P) << c.poincon;
        EXPECT_EQ(l.compteur_Y, c.y) << c.poincon;
    }
    // The step length is the divisor, so zero is refused.
    EXPECT_FALSE(longueur_poincon("3", 0).ok);
    EXPECT_FALSE(longueur_poincon("1e9", 0.83).ok);
}

TEST(StepLoss, ToleranceAndDecision) {
    // Half the difference, rounded down: (42 - 25) / 2 = 8.5 gives 8, and -8.5 gives -9.
    EXPECT_EQ(tolerance_perte("25", "42"), 8);
    EXPECT_EQ(tolerance_perte("42", "25"), -9);

    struct Case {
        const char* value;
        double tolerance;
        const char* text10_before;
        bool stop;
        const char* text10_after;
        const char* message;
    };
    // The run stops only when the loss exceeds the tolerance: 8 against 8 goes on, 9 stops. With a
    // negative tolerance even a loss of 0 stops it. Text10 keeps the larger value, so "00012" is
    // not replaced by "00009".
    const Case cases[] = {
        {"00008", 8, "00000", false, "00008", ""},
        {"00009", 8, "00012", true, "00012", "Perte d'origine :  9 pas - Contexte sauvegardé"},
        {"00012", 8, "00009", true, "00012", "Perte d'origine :  12 pas - Contexte sauvegardé"},
        {"00000", -9, "", true, "", "Perte d'origine :  0 pas - Contexte sauvegardé"},
    };
    for (const Case& c : cases) {
        const LossValue v = lecture_perte(c.value);
        ASSERT_TRUE(v.ok) << c.value;
        const LossDecision d = decision_perte(v, c.tolerance, c.text10_before);
        EXPECT_EQ(d.arret, c.stop) << c.value;
        EXPECT_EQ(d.Text10, c.text10_after) << c.value;
        EXPECT_EQ(d.Label_defautP, c.message) << c.value;
        // The fault's own text, for a message that says the context could not be saved.
        EXPECT_EQ(d.arret ? d.defaut + " - Contexte sauvegardé" : "", d.Label_defautP) << c.value;
    }

    // A value must be exactly five digits; a sign or a blank is refused even when the length is
    // right.
    for (const char* bad : {"0012", "00a12", "123456", "-0012", "", "0 012"}) {
        const LossValue v = lecture_perte(bad);
        EXPECT_FALSE(v.ok) << bad;
        EXPECT_EQ(v.message.rfind("Valeur de perte de pas illisible : « ", 0), 0u) << v.message;
    }
    // Control characters appear as "?" so that the message stays on one line.
    EXPECT_EQ(lecture_perte(std::string_view("\n0\x01", 3)).message,
              "Valeur de perte de pas illisible : « ?0? »");
}

TEST(HeadMoves, RealignmentNoteButtonAndSequenceAdvance) {
    struct Realign {
        double p;
        const char* origine;
        bool sens_before, sens_after;
        const char* steps;
    };
    // The head goes from p to the origin, with SensX true when p is the larger. Equal positions
    // keep the direction passed in. A fraction in the origin stays in the steps: 300 - 220.5 =
    // 79.5.
    const Realign realign[] = {
        {300, "220", false, true, "80"},     {200, "220", true, false, "20"},
        {220, "220", false, false, "0"},     {220, "220", true, true, "0"},
        {300, "220.5", false, true, "79.5"},
    };
    for (const Realign& c : realign) {
        const XMove m = deplacement_recalage(c.p, c.origine, c.sens_before);
        EXPECT_EQ(m.SensX, c.sens_after) << c.p;
        EXPECT_EQ(m.nb_PasX, c.steps) << c.p;
    }

    struct Note {
        const char *position, *labelx;
        bool sens;
        const char* steps;
    };
    // No earlier direction is passed in here, so equal positions give false. An empty position
    // counts as 0: from 0 to -40 is 40 steps with SensX true.
    const Note notes[] = {
        {"1200", "1500", false, "300"},
        {"1500", "1500", false, "0"},
        {"1600", "1500", true, "100"},
        {"", "-40", true, "40"},
    };
    for (const Note& c : notes) {
        const XMove m = deplacement_note(c.position, c.labelx);
        EXPECT_EQ(m.SensX, c.sens) << c.position;
        EXPECT_EQ(m.nb_PasX, c.steps) << c.position;
    }

    // 300 mm / (10 x 0.083 mm) = 361.4, cut to 361 steps. A zero step setting would divide by zero
    // and is refused, as is a negative distance.
    EXPECT_EQ(avance_entre_cartons("300", "10", "0.083").nb_PasY, "361");
    EXPECT_EQ(avance_entre_cartons("0", "10", "0.083").nb_PasY, "0");
    EXPECT_FALSE(avance_entre_cartons("300", "0", "0.083").ok);
    EXPECT_FALSE(avance_entre_cartons("-5", "10", "0.083").ok);
}
