// Two readings of overlapping images joined by the holes both show, then one book made of
// them: the offset where the holes agree (exactly where each reading put them, not a step off;
// not where a row of evenly spaced holes lands on itself), a join refused when the images do
// not overlap enough or do not follow each other, each hole seen twice made one.

#include "../core/support/temp_folder.h"
#include "config/parameter_fields.h"
#include "vision/book_steps.h"
#include "vision/series.h"
#include "vision/stitch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace grivo;
using namespace grivo::vision;

namespace {

Instrument instrument() {
    return instrument_from([](std::string_view name) { return config::default_field_text(name); });
}

struct Hole {
    int track;
    long first, last;
};

// What an image from book step `from` to `to` (steps of the book) reads of `book`: the
// openings inside it at its own steps, those that reach past its ends cut there.
Reading seen(const std::vector<Hole>& book, long from, long to) {
    Reading r;
    r.end_step = static_cast<double>(to - from);
    const long half = 2; // half a punch (3 mm) in steps of 0.83 mm, and a little
    for (const Hole& h : book) {
        if (h.last + half < from || h.first - half > to) continue;
        OpeningRead o;
        o.track = h.track;
        o.first = std::max(h.first, from) - from;
        o.last = std::min(h.last, to) - from;
        o.cut_start = h.first - half <= from;
        o.cut_end = h.last + half >= to;
        o.cut = o.cut_start || o.cut_end;
        r.openings.push_back(o);
    }
    return r;
}

// A book of holes on every track, spread unevenly.
std::vector<Hole> scattered(long length) {
    std::vector<Hole> book;
    for (long s = 3, k = 0; s < length; s += 4 + (k * 7) % 5, ++k)
        book.push_back({static_cast<int>(1 + (k * 11) % 29), s, s + (k % 4 == 0 ? 3 : 0)});
    return book;
}

} // namespace

TEST(Stitch, JoinedWhereTheHolesAgree) {
    const Instrument in = instrument();
    ASSERT_TRUE(in.ok());
    const std::vector<Hole> book = scattered(400);
    // 30 mm of overlap: 36 steps.
    const Reading a = seen(book, 0, 200), b = seen(book, 164, 400);
    const Join j = join_of(a, b, in);
    ASSERT_TRUE(j.ok());
    EXPECT_EQ(j.offset, 164);
    EXPECT_NEAR(j.overlap_mm, 36 * in.pas_mm, 0.01);
    EXPECT_GE(j.matched, 3);

    // A later image whose every opening reads one step late still lines up with the earlier.
    Reading late = b;
    for (OpeningRead& o : late.openings) {
        ++o.first;
        ++o.last;
    }
    const Join k = join_of(a, late, in);
    ASSERT_TRUE(k.ok());
    EXPECT_EQ(k.offset, 163);
}

TEST(Stitch, JoinsRefused) {
    const Instrument in = instrument();
    const std::vector<Hole> book = scattered(600);
    // An overlap of 15 mm (18 steps): under the 20 mm the images must share.
    EXPECT_EQ(join_of(seen(book, 0, 200), seen(book, 182, 400), in).kind, Jonction::Differente);
    // Out of order: the third piece after the first.
    EXPECT_EQ(join_of(seen(book, 0, 200), seen(book, 330, 560), in).kind, Jonction::Differente);
    // An overlap where the book has no hole.
    std::vector<Hole> rest;
    for (const Hole& h : book)
        if (h.last < 150 || h.first > 230) rest.push_back(h);
    EXPECT_EQ(join_of(seen(rest, 0, 200), seen(rest, 160, 400), in).kind, Jonction::SansTrous);
}

TEST(Stitch, RowOfEvenlySpacedHolesDoesNotLandOnItself) {
    const Instrument in = instrument();
    // A long note with bridges: a hole every 5 steps on track 4, ending inside the overlap
    // (150 to 180): where it ends tells the one place.
    std::vector<Hole> book = {{9, 40, 40}, {17, 90, 92}, {25, 250, 250}, {2, 300, 300}};
    for (long s = 20; s <= 170; s += 5)
        book.push_back({4, s, s});
    const Join j = join_of(seen(book, 0, 180), seen(book, 150, 350), in);
    ASSERT_TRUE(j.ok()) << static_cast<int>(j.kind);
    EXPECT_EQ(j.offset, 150);
    // Running on past both ends of the overlap with nothing else there, it fits five steps
    // on as well: no join.
    for (long s = 175; s <= 250; s += 5)
        book.push_back({4, s, s});
    EXPECT_EQ(join_of(seen(book, 0, 180), seen(book, 150, 350), in).kind, Jonction::Ambigue);
}

TEST(Stitch, EachHoleSeenTwiceMadeOne) {
    const Instrument in = instrument();
    std::vector<Hole> book = scattered(400);
    // A slot longer than the overlap: each image sees one end of it.
    book.push_back({13, 150, 230});
    const Reading a = seen(book, 0, 200), b = seen(book, 164, 400);
    Reading whole = seen(book, -10, 410);
    for (OpeningRead& o : whole.openings) {
        o.first -= 10;
        o.last -= 10;
    }
    const Reading s = stitched({a, b}, {0, 164}, in);
    std::vector<std::tuple<int, long, long, bool>> got, want;
    for (const OpeningRead& o : s.openings)
        got.push_back({o.track, o.first, o.last, o.cut});
    for (const OpeningRead& o : whole.openings)
        want.push_back({o.track, o.first, o.last, o.cut});
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    // The notes and the punches are those of the book read whole.
    EXPECT_EQ(s.punches, book_of(whole.openings, in).punches);
    EXPECT_EQ(s.notes.size(), book_of(whole.openings, in).notes.size());
    EXPECT_DOUBLE_EQ(s.end_step, 400);
}

TEST(Stitch, DoubtfulHolesAndFoldsSeenTwice) {
    const Instrument in = instrument();
    const std::vector<Hole> book = scattered(400);
    Reading a = seen(book, 0, 200), b = seen(book, 164, 400);
    // A doubtful place both see, and a hole cut short by the earlier image's end that it
    // lists as too short, whole in the later.
    DoubtfulHole d;
    d.kind = Doute::EntrePistes;
    d.track = 7;
    d.first = 180;
    d.last = 181;
    d.y_mm = 150;
    a.doubtful.push_back(d);
    d.first -= 164;
    d.last -= 164;
    d.y_mm -= 164 * in.pas_mm;
    b.doubtful.push_back(d);
    const OpeningRead& whole_in_b =
        *std::find_if(b.openings.begin(), b.openings.end(),
                      [](const OpeningRead& o) { return !o.cut && o.first + 164 > 190; });
    DoubtfulHole shortened;
    shortened.kind = Doute::TropCourt;
    shortened.track = whole_in_b.track;
    shortened.first = whole_in_b.first + 164;
    shortened.last = whole_in_b.first + 164;
    a.doubtful.push_back(shortened);
    a.folds.push_back({150, {}, {}});
    b.folds.push_back({150 - 164 * in.pas_mm + 0.4, {}, {}});
    const Reading s = stitched({a, b}, {0, 164}, in);
    ASSERT_EQ(s.doubtful.size(), 1u);
    EXPECT_EQ(s.doubtful[0].kind, Doute::EntrePistes);
    EXPECT_EQ(s.doubtful[0].first, 180);
    ASSERT_EQ(s.folds.size(), 1u);
    EXPECT_NEAR(s.folds[0].y_mm, 150, 0.5);
}

TEST(Stitch, ImagesOfAFolderInTheOrderOfTheirNames) {
    const TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::filesystem::path dir = folder.path() / "dossier";
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(dir / "sous-dossier.png");
    for (const char* name : {"pli10.png", "pli2.JPG", "pli002b.jpeg", "pli1.tiff", "Pli3.TIF",
                             ".pli0.png", "notes.txt", "pli4.bmp"})
        std::ofstream(dir / name) << "x";
    const std::vector<std::string> found = images_in_folder(dir.string());
    std::vector<std::string> names;
    for (const std::string& f : found)
        names.push_back(std::filesystem::path(f).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"Pli3.TIF", "pli1.tiff", "pli2.JPG", "pli002b.jpeg",
                                               "pli10.png"}));
    EXPECT_TRUE(images_in_folder((dir / "absent").string()).empty());
}
