// Where a resume starts when the context's advance was in flight: the operator's button or the
// command line's step, and what a save that wrote only part of the context says.

#include "run/advance_record.h"
#include "run/run_messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace grivo::run;

TEST(AdvanceRecord, TheAnswerGivesTheResumeStep) {
    const AvanceEnCours avance{16, 31};
    struct Row {
        const char* name;
        std::optional<int> bouton;
        const char* option; // nullptr: the question's button
        bool ok;
        int pas;
    };
    const Row rows[] = {
        {"step a", 0, nullptr, true, 16},
        {"step b", 1, nullptr, true, 31},
        {"elsewhere: brought back to a", 2, nullptr, true, 16},
        {"the box closed", std::nullopt, nullptr, false, 0},
        {"no such button", 3, nullptr, false, 0},
        {"--position-carton 16", {}, "16", true, 16},
        {"--position-carton 31", {}, "31", true, 31},
        {"between the steps", {}, "20", false, 0},
        {"not a whole number", {}, "31x", false, 0},
        {"empty", {}, "", false, 0},
        {"negative", {}, "-16", false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const PositionCarton p =
            r.option ? position_de_l_option(avance, r.option) : position_choisie(avance, r.bouton);
        EXPECT_EQ(p.ok, r.ok);
        if (r.ok) {
            EXPECT_EQ(p.pas, r.pas);
        } else {
            // A refusal always says the question, so that a script's log tells what to answer.
            EXPECT_NE(p.message.find(question_coupure(16, 31)), std::string::npos);
        }
    }
    EXPECT_EQ(question_coupure(16, 31),
              "Coupure pendant une avance : le carton est-il au pas 16, au pas 31, ou ailleurs ?");
    EXPECT_FALSE(a_noter(16, 16)) << "an advance of no step moves nothing";
}

TEST(AdvanceRecord, ASaveSaysWhatItCouldNotWrite) {
    const char* sauve = "Erreur repos poinçon - Contexte sauvegardé";
    const char* defaut = "Erreur repos poinçon";
    EXPECT_EQ(texte_sauvegarde({true, true, ""}, sauve, defaut), sauve);
    EXPECT_EQ(texte_sauvegarde({true, false, "écriture impossible de c.sav.grivo"}, sauve, defaut),
              std::string(sauve) +
                  " - Fichier annexe du contexte non écrit : écriture impossible de c.sav.grivo");
    EXPECT_EQ(texte_sauvegarde({true, false, "x"}, "", ""),
              "Fichier annexe du contexte non écrit : x");
    EXPECT_EQ(texte_sauvegarde({false, false, "écriture impossible de c.sav"}, sauve, defaut),
              "Erreur repos poinçon - Contexte non sauvegardé : écriture impossible de c.sav");
}
