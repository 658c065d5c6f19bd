// The picture of a book: punches placed as the run makes them, openings (holes and slots),
// intermediate stops, bridges, notes outside the scale, the lookups the view and the run use.

#include "score/book_geometry.h"
#include "score/stops.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace grivo::score;

namespace {

// NbpasY 10 x PasmotY 0.083 = 0.83 mm a step, Poincon 3 mm (p = 3, h = 2), 0.21 mm an X step,
// 60 mm/s (13.8333 ms a step).
BookSettings settings(std::vector<std::string> notes, std::vector<std::string> positions,
                      double PontY = 0) {
    BookSettings s;
    s.pas_perfo_mm = 10 * 0.083;
    // Millimetres divided by mm/s give seconds, so the factor 1000 turns the step time into
    // milliseconds: 0.83 * 1000 / 60 = 13.8333.
    s.duree_pas_ms = s.pas_perfo_mm * 1000 / 60;
    s.Poincon = 3;
    s.Text11 = 0.21;
    s.PontY = PontY;
    s.Note = std::move(notes);
    s.Position = std::move(positions);
    return s;
}

// Holes or slots of note `note` from `a` to `b`, with the stops of punch length 3.
PunchList plan(const std::vector<std::pair<double, double>>& spans, const char* note = "00060") {
    // Each span becomes a start entry at `a` that also carries `b`, then an end entry at `b`; a ==
    // b stands for a single hole. Entries keep the order of the spans, which the callers give in
    // ascending steps.
    std::vector<std::string> entries;
    for (auto [a, b] : spans) {
        entries.push_back(note_start_entry(a, note, b));
        entries.push_back(note_end_entry(b, note));
    }
    // A span longer than the punch length gets a stop every 3 steps strictly inside it: 74 to 80
    // gets 77, while 10 to 13 gets none.
    return calcul_pas_y(PunchList(entries), 3).list;
}

// Millimetres along the book of the middle of a punch made at `step`. The step counts h = 2 ahead
// of the cut's start and the middle lies p / 2 = 1.5 steps further on, so step 74 gives 73.5 *
// 0.83 = 61.005 mm. The edges are then 1.5 mm either side, half of the 3 mm Poincon.
double centre(double step) {
    return (step - 2 + 1.5) * 0.83;
}

// Steps in the order the geometry stores its punches, intermediate stops included, so comparing
// the result checks order and duplicates as well as positions.
std::vector<long> steps_of(const BookGeometry& g) {
    std::vector<long> out;
    for (const Punch& p : g.punches)
        out.push_back(p.step);
    return out;
}

} // namespace

// Each case goes through the stop calculation and then the geometry. Neighbouring punches join
// into one opening when their 3 mm cuts overlap: 3 steps are 2.49 mm, so 10 and 13 join, while 10
// and 20 are 8.3 mm apart and stay separate.
TEST(BookGeometry, HolesSlotsAndStopsWhereTheRunPunchesThem) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> spans;
        // Expected punches, stops included. A single hole has both a start and an end entry on its
        // step but must give one punch, not two.
        std::vector<long> steps;
        // How many of those steps are marked as stops: for 74 to 107 they are 77, 80, ... 104,
        // which makes 10 of the 12 punches.
        int stops;
        std::vector<std::pair<double, double>> openings; // near and far edges
    };
    const Case cases[] = {
        {"single hole", {{74, 74}}, {74}, 0, {{centre(74) - 1.5, centre(74) + 1.5}}},
        {"slot with its stops",
         {{74, 107}},
         {74, 77, 80, 83, 86, 89, 92, 95, 98, 101, 104, 107},
         10,
         {{centre(74) - 1.5, centre(107) + 1.5}}},
        {"gap of exactly p: no stop, one slot",
         {{10, 13}},
         {10, 13},
         0,
         {{centre(10) - 1.5, centre(13) + 1.5}}},
        {"two notes apart",
         {{10, 10}, {20, 22}},
         {10, 20, 22},
         0,
         {{centre(10) - 1.5, centre(10) + 1.5}, {centre(20) - 1.5, centre(22) + 1.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BookGeometry g = book_geometry(plan(c.spans), settings({"60"}, {"108"}));
        ASSERT_TRUE(g.ok()) << g.refus;
        EXPECT_EQ(steps_of(g), c.steps);
        int stops = 0;
        for (const Punch& p : g.punches) {
            stops += p.at_stop;
            EXPECT_EQ(p.track, 1);
            EXPECT_EQ(p.note, 60);
            // The distance across the book is the track's Position in X motor steps times Text11:
            // 108 * 0.21 = 22.68 mm.
            EXPECT_DOUBLE_EQ(p.x_mm, 108 * 0.21);
            EXPECT_DOUBLE_EQ(p.y_mm, centre(static_cast<double>(p.step)));
        }
        EXPECT_EQ(stops, c.stops);
        ASSERT_EQ(g.openings.size(), c.openings.size());
        for (std::size_t i = 0; i < c.openings.size(); ++i) {
            EXPECT_NEAR(g.openings[i].y0, c.openings[i].first, 1e-9);
            EXPECT_NEAR(g.openings[i].y1, c.openings[i].second, 1e-9);
        }
        // PontY is 0 here, so the cardboard between the holes at 10 and 20 counts as a plain gap
        // and not as a bridge.
        EXPECT_TRUE(g.bridges.empty());
    }
}

TEST(BookGeometry, BridgesLeftByTheBridgeRuleAreShownWithTheirLength) {
    // The bridge example: PontY 2 (P = 5) cuts a note from 74 to 107 into holes at 74, 75, 80,
    // 85, 90, 95, 100 and the slot 105-107.
    const auto spans = std::vector<std::pair<double, double>>{
        {74, 74}, {75, 75}, {80, 80}, {85, 85}, {90, 90}, {95, 95}, {100, 100}, {105, 107}};
    const BookGeometry g = book_geometry(plan(spans), settings({"60"}, {"108"}, 2));
    ASSERT_TRUE(g.ok());
    // No stops appear: the last slot spans 2 steps, less than p, and the 5 steps between two holes
    // belong to no held note.
    EXPECT_EQ(steps_of(g), (std::vector<long>{74, 75, 80, 85, 90, 95, 100, 105, 107}));
    ASSERT_EQ(g.openings.size(), 7u); // 74 and 75 overlap, so do 105 and 107
    EXPECT_EQ(g.openings.front().count, 2u);
    EXPECT_TRUE(g.openings.back().slot());
    ASSERT_EQ(g.bridges.size(), 6u);
    for (const Bridge& b : g.bridges)
        EXPECT_NEAR(b.y1 - b.y0, 5 * 0.83 - 3, 1e-9);
    // The first bridge starts at the far edge of the hole at 75, not 74, because those two cuts
    // overlap and form the first opening.
    EXPECT_NEAR(g.bridges.front().y0, centre(75) + 1.5, 1e-9);

    // The same holes without the bridge rule: gaps, no bridges.
    EXPECT_TRUE(book_geometry(plan(spans), settings({"60"}, {"108"}, 0)).bridges.empty());
}

TEST(BookGeometry, TracksWidthLengthAndNotesOutsideTheScale) {
    // Both plans get their stops separately and are then joined. Appending keeps the steps
    // ascending, since the first note ends at 80 and the other sits at 90.
    std::vector<std::string> entries = plan({{74, 80}}).entries();
    const PunchList other = plan({{90, 90}}, "00061");
    entries.insert(entries.end(), other.entries().begin(), other.entries().end());
    // Two tracks play note 60; none plays 61.
    const BookGeometry g =
        book_geometry(PunchList(entries), settings({"60", "60", "x"}, {"108", "30", "50"}));
    ASSERT_TRUE(g.ok());
    ASSERT_EQ(g.tracks.size(), 3u);
    // A Note text that is no number keeps its track, with -1 as its note, so later tracks keep
    // their numbers.
    EXPECT_EQ(g.tracks[2].note, -1);
    // The width is the largest Position plus the smallest, here 108 and 30 whatever the order of
    // the tracks: 22.68 + 6.3 = 28.98 mm.
    EXPECT_DOUBLE_EQ(g.width_mm, 108 * 0.21 + 30 * 0.21);
    // The note at 90 has no track, yet it still sets the end of the book and so its length.
    EXPECT_EQ(g.end_step, 90);
    EXPECT_DOUBLE_EQ(g.length_mm, 90 * 0.83);
    int track1 = 0, track2 = 0;
    for (const Punch& p : g.punches) {
        track1 += p.track == 1;
        track2 += p.track == 2;
    }
    EXPECT_EQ(track1, 3); // 74, the stop 77 and 80, on both tracks
    EXPECT_EQ(track2, 3);
    ASSERT_EQ(g.hors_gamme.size(), 1u);
    EXPECT_EQ(g.hors_gamme[0].note, 61);
    EXPECT_EQ(g.hors_gamme[0].step, 90);
    // Time runs from the start of the cut, h = 2 steps before the entry's position: 90 - 2 = 88
    // steps, or 1217.33 ms.
    EXPECT_DOUBLE_EQ(g.hors_gamme[0].temps_ms, 88 * (0.83 * 1000 / 60));
    EXPECT_EQ(temps_texte(g.hors_gamme[0].temps_ms, ','), "0 mn 01,217 s");
}

TEST(BookGeometry, SettingsThatGiveNoPictureAreRefused) {
    const PunchList p = plan({{10, 10}});
    // The settings are rebuilt before each change, so that a refusal can come from one wrong value
    // alone.
    BookSettings s = settings({"60"}, {"108"});
    s.pas_perfo_mm = 0;
    EXPECT_NE(book_geometry(p, s).refus.find("pas de perforation"), std::string::npos);
    s = settings({"60"}, {"108"});
    // 0.5 mm is less than one step of 0.83 mm, which would leave a punch zero steps long.
    s.Poincon = 0.5;
    EXPECT_NE(book_geometry(p, s).refus.find("poinçon"), std::string::npos);
    s = settings({"60"}, {"108"});
    s.Text11 = 0;
    EXPECT_NE(book_geometry(p, s).refus.find("pas moteur X"), std::string::npos);
    EXPECT_NE(book_geometry(p, settings({}, {})).refus.find("aucune note"), std::string::npos);
    // An empty plan is a cardboard without holes.
    const BookGeometry empty = book_geometry(PunchList(), settings({"60"}, {"108"}));
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.punches.empty());
    EXPECT_EQ(empty.length_mm, 0);
}

TEST(BookGeometry, LookupsByBandPointAndHole) {
    std::vector<std::pair<double, double>> spans;
    for (int s = 10; s < 1000; s += 10)
        spans.push_back({s, s});
    spans.push_back({1000, 1100}); // a long slot reaches back into every band after its start
    const BookGeometry g = book_geometry(plan(spans), settings({"60"}, {"108"}));
    ASSERT_TRUE(g.ok());

    // The range may hold more punches than the band touches, so the loop filters by the cut's
    // edges as a caller would. What matters is that none of 500, 510 and 520 is left out.
    const IndexRange r = punches_between(g, centre(500), centre(520));
    std::vector<long> in_band;
    for (std::size_t i = r.begin; i < r.end; ++i)
        if (g.punches[i].y_mm + 1.5 >= centre(500) && g.punches[i].y_mm - 1.5 <= centre(520))
            in_band.push_back(g.punches[i].step);
    EXPECT_EQ(in_band, (std::vector<long>{500, 510, 520}));
    // The slot starts at 1000, 50 steps before this band. A search on opening starts alone would
    // miss it.
    const IndexRange o = openings_between(g, centre(1050), centre(1051));
    int reaching = 0;
    for (std::size_t i = o.begin; i < o.end; ++i)
        if (g.openings[i].y1 >= centre(1050)) {
            ++reaching;
            EXPECT_TRUE(g.openings[i].slot());
        }
    EXPECT_EQ(reaching, 1);

    // The point is 1.4 mm off in both directions, about 1.98 mm from the centre. A hit shows that
    // the punch is treated as a square of half side 1.5 mm, not as a circle.
    const auto hit = punch_at(g, 108 * 0.21 + 1.4, centre(510) - 1.4);
    ASSERT_TRUE(hit);
    EXPECT_EQ(g.punches[*hit].step, 510);
    EXPECT_FALSE(punch_at(g, 108 * 0.21 + 1.6, centre(510)));
    EXPECT_FALSE(punch_at(g, 108 * 0.21, centre(515)));

    // One flag per punch, indexed like g.punches; the caller sets it once a hole is made.
    std::vector<unsigned char> taken(g.punches.size(), 0);
    const auto first = punch_of(g, 1, 510, taken);
    ASSERT_TRUE(first);
    EXPECT_EQ(g.punches[*first].step, 510);
    taken[*first] = 1;
    EXPECT_EQ(punch_of(g, 1, 510, taken), first); // punched again: the same hole
    EXPECT_FALSE(punch_of(g, 1, 515, taken));
    // The scale has one track, so track 2 has no hole to return.
    EXPECT_FALSE(punch_of(g, 2, 510, taken));

    EXPECT_EQ(punches_within(g, 0, 1e9), static_cast<long>(g.punches.size()));
    // Both bounds are steps and both count: 100, 110, ... 200 make 11.
    EXPECT_EQ(punches_within(g, 100, 200), 11);
    // The two conversions are inverses even at step 321, where nothing is punched.
    EXPECT_DOUBLE_EQ(step_at_mm(g, punch_centre_mm(g, 321)), 321);
}

TEST(BookGeometry, SettingsReadFromTheFieldsByName) {
    const std::map<std::string, std::string> fields = {
        {"NbpasY", "10"},  {"PasmotY", "0.083"},  {"Poincon", "3"},  {"Text11", "0.21"},
        {"PontY", "2"},    {"NBTouches", "2.7"},  {"Note(1)", "57"}, {"Position(1)", "25"},
        {"Note(2)", "48"}, {"Position(2)", "42"}, {"Note(3)", "50"}, {"Position(3)", "58"}};
    // The step time is passed in and kept as given, not worked out from the fields. An absent
    // field reads as an empty text.
    const BookSettings s = book_settings_from(
        [&fields](std::string_view n) {
            const auto it = fields.find(std::string(n));
            return it == fields.end() ? std::string() : it->second;
        },
        13.8);
    EXPECT_DOUBLE_EQ(s.pas_perfo_mm, 10 * 0.083);
    EXPECT_EQ(s.Poincon, 3);
    EXPECT_EQ(s.Text11, 0.21);
    EXPECT_EQ(s.PontY, 2);
    EXPECT_EQ(s.duree_pas_ms, 13.8);
    // NBTouches 2.7 is cut down to 2 tracks, so the third Note and Position are left out; rounding
    // would have kept them.
    EXPECT_EQ(s.Note, (std::vector<std::string>{"57", "48"}));
    EXPECT_EQ(s.Position, (std::vector<std::string>{"25", "42"}));
}
