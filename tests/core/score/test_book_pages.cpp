// A book cut into A4 or A3 pages at 1:1 (the orientation needing fewer sheets), with overlaps,
// or one long sheet.

#include "score/book_pages.h"

#include <gtest/gtest.h>

using namespace grivo::score;

TEST(BookPages, OrientationCountAndCutOfEachFormat) {
    struct Case {
        double w, h;
        PageFormat format;
        bool landscape;
        int cols, rows;
    };
    // A4 portrait holds 190 x 259 mm of cardboard (10 mm margins, 10 mm of track names above,
    // 8 mm of caption below), landscape 277 x 172; A3 portrait 277 x 382, landscape 400 x 259.
    // Pieces after the first advance by the part less the 10 mm overlap.
    const Case cases[] = {
        {100, 1000, PageFormat::A4, false, 1, 4}, // landscape would need 7
        {250, 1000, PageFormat::A4, true, 1, 7},  // portrait would need 2 x 4
        {100, 1000, PageFormat::A3, false, 1, 3},
        {100, 259, PageFormat::A4, false, 1, 1}, // fits exactly
        {100, 260, PageFormat::A4, false, 1, 2},
        {0, 0, PageFormat::A4, false, 1, 1},
        {600, 300, PageFormat::A4, true, 3, 2}, // landscape 3 x 2 beats portrait 4 x 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const PagePlan plan = book_pages(c.w, c.h, c.format);
        EXPECT_EQ(plan.landscape, c.landscape);
        EXPECT_EQ(plan.cols, c.cols);
        EXPECT_EQ(plan.rows, c.rows);
        ASSERT_EQ(plan.pages.size(), static_cast<std::size_t>(c.cols * c.rows));
        // Every millimetre of the book is on a page; pages stay inside the sheet's margins.
        double covered_h = 0, covered_w = 0;
        for (const BookPage& p : plan.pages) {
            EXPECT_LE(p.w, plan.sheet_w - 2 * plan.margin + 1e-9);
            EXPECT_LE(p.h, plan.sheet_h - 2 * plan.margin - plan.caption - plan.header + 1e-9);
            covered_h = std::max(covered_h, p.y0 + p.h);
            covered_w = std::max(covered_w, p.x0 + p.w);
        }
        EXPECT_DOUBLE_EQ(covered_h, c.h);
        EXPECT_DOUBLE_EQ(covered_w, c.w);
    }
}

TEST(BookPages, NeighboursShareTheOverlapAndPagesAreNumberedAlongTheBook) {
    const PagePlan plan = book_pages(100, 1000, PageFormat::A4);
    ASSERT_EQ(plan.pages.size(), 4u);
    EXPECT_EQ(plan.pages[0].overlap_y, 0);
    for (std::size_t i = 1; i < plan.pages.size(); ++i) {
        const BookPage &before = plan.pages[i - 1], &p = plan.pages[i];
        EXPECT_EQ(p.number, static_cast<int>(i) + 1);
        EXPECT_EQ(p.overlap_y, 10);
        EXPECT_DOUBLE_EQ(before.y0 + before.h - p.y0, 10); // the band both pages show
    }
    EXPECT_DOUBLE_EQ(plan.pages[3].y0, 3 * 249);
    EXPECT_DOUBLE_EQ(plan.pages[3].h, 1000 - 3 * 249);
    EXPECT_EQ(page_caption(plan.pages[1], plan), "Page 2 / 4");

    const PagePlan wide = book_pages(250, 1000, PageFormat::A3);
    // Portrait A3: 1 column of 277 mm holds 250; along the book first.
    EXPECT_EQ(wide.pages[1].row, 1);
    EXPECT_EQ(wide.pages[1].col, 0);
}

TEST(BookPages, LongSheetAndFormatNames) {
    const PagePlan plan = book_pages(120, 25000, PageFormat::Long);
    ASSERT_EQ(plan.pages.size(), 1u);
    EXPECT_DOUBLE_EQ(plan.sheet_w, 140);
    EXPECT_DOUBLE_EQ(plan.sheet_h, 25020);
    EXPECT_DOUBLE_EQ(plan.pages[0].h, 25000);
    PageFormat f{};
    EXPECT_TRUE(page_format_from("a3", f));
    EXPECT_EQ(f, PageFormat::A3);
    EXPECT_TRUE(page_format_from("LONG", f));
    EXPECT_EQ(f, PageFormat::Long);
    EXPECT_FALSE(page_format_from("A5", f));
    EXPECT_FALSE(page_format_from("", f));
}
