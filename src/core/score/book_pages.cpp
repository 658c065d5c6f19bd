/*
 * Splits the rectangle of a book over printed sheets. book_pages has cut lay the book out in
 * portrait and in landscape and keeps one plan; the long format skips this and makes a single
 * sheet. cut gets its columns and rows from pieces, then places the pages at a stride of the
 * usable size less the overlap.
 */
#include "score/book_pages.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace grivo::score {

namespace {

struct Sheet {
    double w, h;
};

Sheet sheet_of(PageFormat f) {
    return f == PageFormat::A3 ? Sheet{297, 420} : Sheet{210, 297};
}

// Pieces of `length` cut into parts of at most `part`, each sharing `overlap` with the one
// before: 1 when it fits.
int pieces(double length, double part, double overlap) {
    if (length <= part) return 1;
    // Needs part > overlap. With part 259 and overlap 10, each further sheet adds 249: 500 mm
    // gives 490 / 249, so 2 sheets. The 1e-9 keeps an exact fit such as 508 mm from taking a third
    // through rounding.
    return static_cast<int>(std::ceil((length - overlap) / (part - overlap) - 1e-9));
}

PagePlan cut(double book_w, double book_h, Sheet sheet, bool landscape, double margin,
             double caption, double overlap, double header) {
    PagePlan plan;
    plan.sheet_w = landscape ? sheet.h : sheet.w;
    plan.sheet_h = landscape ? sheet.w : sheet.h;
    plan.landscape = landscape;
    plan.margin = margin;
    plan.caption = caption;
    plan.header = header;
    plan.overlap = overlap;
    const double cw = plan.sheet_w - 2 * margin;
    // With the default bands, an A4 portrait sheet shows 190 x 259 mm of cardboard.
    const double ch = plan.sheet_h - 2 * margin - caption - header;
    plan.cols = pieces(book_w, cw, overlap);
    plan.rows = pieces(book_h, ch, overlap);
    for (int c = 0; c < plan.cols; ++c)
        for (int r = 0; r < plan.rows; ++r) {
            BookPage p;
            // Numbers run down a column first: with 3 rows, the top page of the second column is
            // 4.
            p.number = c * plan.rows + r + 1;
            p.row = r;
            p.col = c;
            p.x0 = c * (cw - overlap);
            p.y0 = r * (ch - overlap);
            p.w = std::max(0.0, std::min(cw, book_w - p.x0));
            // The last page shows only what is left: for a 500 mm book on A4 portrait, the second
            // starts at 249 and is 251 high.
            p.h = std::max(0.0, std::min(ch, book_h - p.y0));
            p.overlap_x = c > 0 ? overlap : 0;
            p.overlap_y = r > 0 ? overlap : 0;
            plan.pages.push_back(p);
        }
    return plan;
}

} // namespace

bool page_format_from(std::string_view text, PageFormat& out) {
    std::string t;
    // The cast matters: tolower is undefined for negative char values.
    for (char c : text)
        t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == "a4")
        out = PageFormat::A4;
    else if (t == "a3")
        out = PageFormat::A3;
    else if (t == "long")
        out = PageFormat::Long;
    else
        return false;
    return true;
}

PagePlan book_pages(double book_w, double book_h, PageFormat format, double margin, double caption,
                    double overlap, double header) {
    book_w = std::max(0.0, book_w);
    book_h = std::max(0.0, book_h);
    // Header, caption and overlap are ignored here and stay 0 in the plan.
    if (format == PageFormat::Long) {
        PagePlan plan;
        plan.sheet_w = book_w + 2 * margin;
        plan.sheet_h = book_h + 2 * margin;
        plan.margin = margin;
        plan.rows = plan.cols = 1;
        plan.pages.push_back({1, 0, 0, 0, 0, book_w, book_h, 0, 0});
        return plan;
    }
    const Sheet sheet = sheet_of(format);
    const PagePlan portrait = cut(book_w, book_h, sheet, false, margin, caption, overlap, header);
    const PagePlan landscape = cut(book_w, book_h, sheet, true, margin, caption, overlap, header);
    // On a tie portrait is kept.
    return landscape.pages.size() < portrait.pages.size() ? landscape : portrait;
}

std::string page_caption(const BookPage& page, const PagePlan& plan) {
    return "Page " + std::to_string(page.number) + " / " + std::to_string(plan.pages.size());
}

} // namespace grivo::score
