#pragma once
// A book cut into printable pages at 1:1: sheets of A4 or A3, in the orientation that needs
// fewer sheets, each showing a rectangle of the cardboard inside its margins, the track names
// in a band above it and the page's caption in a band below; neighbouring pages share an
// overlap band (marked on the later page) so that the sheets can be glued edge to edge.
// Nothing is printed within kPrintSafe of the sheet's edge, where printers cut. The "long"
// format is one sheet the size of the whole book.

#include <string>
#include <string_view>
#include <vector>

namespace grivo::score {

enum class PageFormat { A4, A3, Long };

// "A4", "A3" or "long" (any letter case); false for anything else.
bool page_format_from(std::string_view text, PageFormat& out);

struct BookPage {
    int number = 1;        // 1.., along the book first, then across
    int row = 0, col = 0;  // row along the book, column across it
    double x0 = 0, y0 = 0; // the cardboard rectangle shown, in mm
    double w = 0, h = 0;
    double overlap_x = 0; // width of the band at its left shared with the page before (mm)
    double overlap_y = 0; // height of the band at its top shared with the page before
};

struct PagePlan {
    double sheet_w = 0, sheet_h = 0; // the sheet in its orientation, mm
    bool landscape = false;
    double margin = 0;  // blank border of the sheet
    double header = 0;  // band above the cardboard for the track names
    double caption = 0; // band below the cardboard for the page number
    double overlap = 0;
    int rows = 0, cols = 0;
    std::vector<BookPage> pages;
};

// Margins, bands and overlaps of printed pages, mm.
inline constexpr double kPageMargin = 10;
inline constexpr double kPageHeader = 10;
inline constexpr double kPageCaption = 8;
inline constexpr double kPageOverlap = 10;
inline constexpr double kPrintSafe = 5; // printers cut what lies closer to the edge

// The pages of a book `book_w` mm wide (across) and `book_h` mm long. A book of no size still
// gets one page.
PagePlan book_pages(double book_w, double book_h, PageFormat format, double margin = kPageMargin,
                    double caption = kPageCaption, double overlap = kPageOverlap,
                    double header = kPageHeader);

// "Page 3 / 12".
std::string page_caption(const BookPage& page, const PagePlan& plan);

} // namespace grivo::score
