/*
 * Pins the table of parameter fields (name, kind, label, tooltip, default text, stored or not) and
 * the default scale of notes and positions. find_field looks only in the table, while
 * default_field_text also answers for the numbered Note(i) and Position(i) names, which it takes
 * from default_note and default_position. The texts are compared exactly, with their accents and
 * odd spaces.
 */
#include "config/parameter_fields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace grivo::config;

TEST(ParameterFields, TextsAndDefaultsAsShown) {
    struct Case {
        const char* name;
        FieldKind kind;
        const char* label;
        const char* tip;
        const char* def;
        bool stored;
    };
    // Text14 and Text15 are the two rows here with stored false: they have defaults like the
    // others, but the set file holds no line for them.
    const Case cases[] = {
        {"NBTouches", FieldKind::Integer, "Notes", "Nombre de notes de l'instrument", "29", true},
        {"Text11", FieldKind::Number, "Pas moteur",
         "Déplacement de la tête de peforation pour 1 pas moteur X", "0.21", true},
        {"Demipas", FieldKind::Option, "Demi-pas", "Activation du fonctionnement en mode demi-pas",
         "1", true},
        {"Check5", FieldKind::Option, "Vérif notes",
         "Vérification de la présence  des notes du fichier dans la gamme de l'instrument", "0",
         true},
        {"Text16", FieldKind::Number, "Doigt ", "Longueur du doigt en lecture mécanique", "1.2",
         true},
        {"PontY", FieldKind::Integer, "", "Paramètre de définition des ponts", "0", true},
        {"Text14", FieldKind::Number, "Mini", "Longueur minimale de pont", "1.00", false},
        {"Text15", FieldKind::Number, "Maxi", "Longueur maximale de pont", "1.50", false},
        {"ReferenceX", FieldKind::Number, "", "Décalage butée carton", "-10", true},
        {"dcycle_pwm", FieldKind::Integer, "Rap. cyclique(% off)",
         "Pourcentage de la durée d'une impulsion à zéro", "20", true},
    };
    for (const auto& c : cases) {
        const FieldInfo* f = find_field(c.name);
        // Stops the test on an unknown name, since the next lines dereference f.
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->kind, c.kind) << c.name;
        EXPECT_STREQ(f->label, c.label) << c.name;
        EXPECT_STREQ(f->tip, c.tip) << c.name;
        EXPECT_STREQ(f->defaultText, c.def) << c.name;
        EXPECT_EQ(f->stored, c.stored) << c.name;
    }
    // The scale's fields are not in the table, and names are matched with their case.
    EXPECT_EQ(find_field("Note(1)"), nullptr);
    EXPECT_EQ(find_field("nbtouches"), nullptr);
}

TEST(ParameterFields, TableHasEveryFieldOnceInOrder) {
    const auto& fields = parameter_fields();
    std::set<std::string> names;
    // insert gives false in second when the name is already in the set, so a duplicate row fails
    // here under its own name.
    for (const auto& f : fields)
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
    EXPECT_EQ(fields.size(), 35u);
    EXPECT_STREQ(fields.front().name, "NBTouches");
    EXPECT_STREQ(fields.back().name, "ReferenceX");
}

TEST(ParameterFields, DefaultScale) {
    struct Case {
        int track;
        const char* note;
        const char* position;
    };
    // The default scale covers 29 tracks. Tracks 30 to 63 exist but hold "0", while 0 and 64 lie
    // outside the range and give an empty text.
    const Case cases[] = {{1, "57", "25"},   {2, "48", "42"},   {15, "72", "258"},
                          {28, "86", "474"}, {29, "68", "490"}, {30, "0", "0"},
                          {63, "0", "0"},    {0, "", ""},       {64, "", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(default_note(c.track), c.note) << c.track;
        EXPECT_EQ(default_position(c.track), c.position) << c.track;
        const std::string n = std::to_string(c.track);
        EXPECT_EQ(default_field_text("Note(" + n + ")"), c.note) << c.track;
        EXPECT_EQ(default_field_text("Position(" + n + ")"), c.position) << c.track;
    }
}

TEST(ParameterFields, DefaultTextOfAnyFieldByName) {
    EXPECT_EQ(default_field_text("NBTouches"), "29");
    EXPECT_EQ(default_field_text("PasmotY"), "0.083");
    EXPECT_EQ(default_field_text("Check2"), "1");
    EXPECT_EQ(default_field_text("ReferenceX"), "-10");
    // The index must be written just as std::to_string writes it: a sign, leading zeros or an
    // unclosed parenthesis give an empty text, even where the number itself would be a valid
    // track.
    for (const char* none : {"Text9", "Note()", "Note(1", "Note(+1)", "Note(001)", "nbtouches", ""})
        EXPECT_EQ(default_field_text(none), "") << none;
}
