// What is left of a run and of a sequence: holes, cardboard and the time estimated from the
// rate measured so far.

#include "score/book_progress.h"

#include <gtest/gtest.h>

using namespace grivo::score;

TEST(BookProgress, TimeFromTheRateSoFarCardboardExact) {
    RunProgressInput in;
    in.holes_done = 10;
    in.holes_total = 110;
    in.left_mm = 4321;
    in.running_s = 20; // 2 s a hole
    in.next_books = std::vector<BookTotals>{};
    RunProgressFigures f = run_progress_figures(in);
    EXPECT_EQ(f.holes_left, 100);
    EXPECT_DOUBLE_EQ(f.left_mm, 4321);
    ASSERT_TRUE(f.left_s);
    EXPECT_DOUBLE_EQ(*f.left_s, 200);
    EXPECT_FALSE(f.sequence);

    in.next_books = std::vector<BookTotals>{{50, 1000}, {25, 500}};
    in.Dist_cartons = 300;
    f = run_progress_figures(in);
    EXPECT_TRUE(f.sequence);
    EXPECT_DOUBLE_EQ(*f.sequence_left_mm, 4321 + 300 + 1000 + 300 + 500);
    EXPECT_DOUBLE_EQ(*f.sequence_left_s, (100 + 50 + 25) * 2);

    in.next_books.reset(); // files of the sequence not read yet
    f = run_progress_figures(in);
    EXPECT_TRUE(f.sequence);
    EXPECT_FALSE(f.sequence_left_mm);

    in.holes_done = 0; // no rate before the first hole
    f = run_progress_figures(in);
    EXPECT_FALSE(f.left_s);
    EXPECT_EQ(duree_restante_texte(f.left_s), "—");
}

TEST(BookProgress, Texts) {
    EXPECT_EQ(duree_restante_texte(3725.0), "1 h 02 mn");
    EXPECT_EQ(duree_restante_texte(725.4), "12 mn 05 s");
    EXPECT_EQ(duree_restante_texte(45.0), "45 s");
    EXPECT_EQ(duree_restante_texte(-3.0), "0 s");
    EXPECT_EQ(longueur_texte(12340.0, ','), "12,34 m");
    EXPECT_EQ(longueur_texte(4.0, '.'), "0.00 m");
    EXPECT_EQ(longueur_texte(std::nullopt, ','), "—");
}
