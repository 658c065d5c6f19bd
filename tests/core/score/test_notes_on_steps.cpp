// A note made from the punch steps of its openings (a book read from a scan): the planner cuts
// the same openings again as for the note that made them, over notes of every length starting
// at every place of the bridge period, with and without bridges and with the finger, in no
// more holes than the planner made. Where an image cannot tell two hole lists apart (a step
// punched twice at the start of a bridged note, two holes that touch or one slot), the note
// read may take the other: the same cardboard, never a hole more. The book file places each.

#include "score/notes_on_steps.h"

#include "score/book_file.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <utility>
#include <vector>

using namespace grivo::score;

namespace {

std::vector<std::pair<long, long>> holes_of(const NoteSpan& n, const NoteGeometry& g) {
    std::vector<std::pair<long, long>> out;
    span_holes(n, g, [&](double at, double end) {
        out.emplace_back(pas_ecrit(at), pas_ecrit(end));
        return true;
    });
    return out;
}

} // namespace

TEST(NotesOnSteps, TheOpeningsOfANoteGiveItsHolesAgain) {
    struct Case {
        const char* name;
        std::string PontY, threshold, finger_mm;
    };
    const Case cases[] = {
        {"sans ponts", "0", "6", ""},
        {"ponts tous les 5 pas", "2", "6", ""},
        {"ponts tous les 4 pas, dès 2 poinçons", "1", "2", ""},
        {"doigt de 1,2 mm", "0", "6", "1.2"},
        {"ponts et doigt", "2", "6", "1.2"},
    };
    for (const Case& c : cases) {
        ConversionSettings s = default_conversion_settings();
        s.PontY = c.PontY;
        s.bridge_threshold = c.threshold;
        s.finger_on = !c.finger_mm.empty();
        s.finger_mm = c.finger_mm;
        const NoteGeometry g = note_geometry(s, '.');
        int notes = 0, same = 0;
        for (double start = 0; start < 1500; start += 3.7)
            for (const double length : {10.0, 40.0, 90.0, 300.0, 777.0, 1600.0}) {
                const NoteSpan drawn = note_span(start, length, g);
                const std::vector<StepOpening> openings = openings_of_span(drawn, g);
                const BookNote n = note_on_steps(60, openings, g);
                const auto want = holes_of(drawn, g), got = holes_of(n.span, g);
                ASSERT_EQ(openings_of_span(n.span, g), openings)
                    << c.name << ": note à " << start << " ms de " << length << " ms";
                ASSERT_LE(got.size(), want.size())
                    << c.name << ": " << ::testing::PrintToString(got) << " au lieu de "
                    << ::testing::PrintToString(want);
                EXPECT_EQ(n.note, 60);
                // And the book file places it (every fifth note: a file each).
                if (notes % 5 == 0) {
                    const LivreMidi f = fichier_midi_du_livre({n}, s, '.', {}, "");
                    ASSERT_TRUE(f.ok()) << c.name << ": " << f.refus;
                }
                ++notes;
                same += got == want;
            }
        std::printf("%-40s %d / %d notes aux mêmes trous\n", c.name, same, notes);
        EXPECT_GT(notes, 2000) << c.name;
        if (c.PontY == "0") {
            EXPECT_EQ(same, notes) << c.name << ": without bridges, always";
        }
    }
}
