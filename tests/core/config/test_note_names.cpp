/*
 * Checks the table that gives each note number its name, in the Do Ré Mi or the letter naming, and
 * the lookup from a note's text to that name. Both rest on build_note_names, which fills notes 0
 * to 119 and leaves the entries above as they were.
 */
#include "config/note_names.h"

#include <gtest/gtest.h>

using namespace grivo::config;

TEST(NoteNames, BuiltFromTheChosenNaming) {
    struct Case {
        bool solfege;
        int note;
        const char* name;
    };
    const Case cases[] = {
        {true, 60, "Do"},  {true, 61, "Do#"}, {true, 69, "La"},  {true, 119, "Si"},
        {true, 120, ""},   {true, 127, ""},   {true, 0, "Do"},   {true, 62, "Ré"},
        {true, 72, "Do"},  {false, 64, "E"},  {false, 70, "A#"}, {false, 60, "C"},
        {false, 119, "B"}, {false, 120, ""},
    };
    for (const auto& c : cases) {
        NoteNames table;
        build_note_names(table, c.solfege);
        EXPECT_EQ(table[c.note], c.name) << c.note << (c.solfege ? " solfège" : " letters");
    }
}

TEST(NoteNames, RebuildKeepsTheEntriesAbove119) {
    NoteNames table;
    table[125] = "kept";
    build_note_names(table, true);
    build_note_names(table, false);
    EXPECT_EQ(table[60], "C");
    EXPECT_EQ(table[125], "kept");
}

TEST(NoteNames, NameOfANoteText) {
    NoteNames table;
    build_note_names(table, true);
    struct Case {
        const char* text;
        const char* name;
    };
    // Text that is no number gives no name, although "0" gives Do. "61.4" is taken as 61, and 61 %
    // 12 = 1 is Do#. 127 fits the table but has no name.
    const Case cases[] = {{"60", "Do"}, {" 69", "La"}, {"61.4", "Do#"}, {"0", "Do"}, {"abc", ""},
                          {"", ""},     {"130", ""},   {"-1", ""},      {"128", ""}, {"127", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(note_name_for(table, c.text), c.name) << c.text;
}

TEST(NoteNames, Check3Captions) {
    EXPECT_STREQ(check3_caption(true), "Do Ré Mi ");
    EXPECT_STREQ(check3_caption(false), "  A B C ");
}
