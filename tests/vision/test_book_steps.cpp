// Openings measured along the book brought to punch steps: one enlargement, one stretch and
// one shift for the whole image, whatever the wear, the scanner's step and where the book
// begins; then the notes the bridge rule joins.

#include "config/parameter_fields.h"
#include "vision/book_steps.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace grivo;
using namespace grivo::vision;

namespace {

Instrument instrument(std::map<std::string, std::string> fields = {}) {
    const score::FieldText field = [fields](std::string_view name) {
        const auto it = fields.find(std::string(name));
        return it == fields.end() ? config::default_field_text(name) : it->second;
    };
    return instrument_from(field);
}

struct Span {
    int track;
    long first, last;
};

// Where the cardboard of an opening from punch F to L begins and ends (mm), worn by `wear` on
// each side, seen `stretch` times too long from a start `shift` mm before the book's own.
MeasuredOpening seen(const Span& s, const Instrument& in, double wear, double stretch,
                     double shift) {
    const double c0 = (s.first - in.h + in.p / 2.0) * in.pas_mm - in.punch_mm / 2 - wear;
    const double c1 = (s.last - in.h + in.p / 2.0) * in.pas_mm + in.punch_mm / 2 + wear;
    return {s.track, (c0 + shift) / stretch, (c1 + shift) / stretch, in.punch_mm + 2 * wear, false};
}

} // namespace

TEST(BookSteps, OpeningsBackOnTheirPunchStepsWhateverTheScan) {
    const Instrument in = instrument(); // 0.83 mm a step, punch 3 mm (p 3, h 2)
    ASSERT_TRUE(in.ok());
    std::vector<Span> book;
    for (long k = 0; k < 60; ++k)
        book.push_back(
            {static_cast<int>(1 + k % 29), 10 + 7 * k, 10 + 7 * k + (k % 5 == 0 ? 12 : k % 3)});
    const struct {
        const char* what;
        double wear, stretch, shift;
    } cases[] = {
        {"as punched", 0, 1, 0},
        {"worn 0.3 mm", 0.3, 1, 0},
        {"worn 0.45 mm, more than half a step each way", 0.45, 1, 0},
        {"shrunk by the threshold", -0.12, 1, 0},
        {"scanner 0.4 % long", 0.1, 1.004, 0},
        {"scanner 0.3 % short", 0, 0.997, 0},
        {"start 0.3 mm late", 0.2, 1, 0.3},
        {"start 0.4 mm early", 0, 1, -0.4},
    };
    for (const auto& c : cases) {
        std::vector<MeasuredOpening> m;
        for (const Span& s : book)
            m.push_back(seen(s, in, c.wear, c.stretch, c.shift));
        // An opening cut by the image's edge weighs nothing in the fit.
        m.push_back({1, 0, 1.2, 0, true});
        const StepGrid g = step_grid(m, in);
        for (std::size_t i = 0; i < book.size(); ++i) {
            const StepSpan s = steps_of(m[i].y0_mm, m[i].y1_mm, g, in);
            ASSERT_EQ(s.first, book[i].first) << c.what << ", opening " << i;
            ASSERT_EQ(s.last, book[i].last) << c.what << ", opening " << i;
        }
    }
}

TEST(BookSteps, NotesJoinedByTheBridgeRule) {
    // P = Int(p + PontY) = 5: holes of one note 5 steps apart; 6 apart are two notes.
    const std::vector<OpeningRead> openings = [] {
        std::vector<OpeningRead> v;
        for (auto [track, first, last] : {std::tuple{3, 10L, 10L},
                                          {3, 15L, 15L},
                                          {3, 20L, 22L},
                                          {3, 28L, 28L},
                                          {4, 10L, 10L},
                                          {5, 40L, 40L}}) {
            OpeningRead o;
            o.track = track;
            o.first = first;
            o.last = last;
            v.push_back(o);
        }
        return v;
    }();
    const Instrument bridged = instrument({{"PontY", "2"}, {"Note(5)", "0"}});
    const BookOfOpenings b = book_of(openings, bridged);
    ASSERT_EQ(b.notes.size(), 4u);
    EXPECT_EQ(b.notes[0].track, 3);
    EXPECT_EQ(b.notes[0].first, 10);
    EXPECT_EQ(b.notes[0].last, 22);
    EXPECT_EQ(b.notes[0].openings, 3);
    EXPECT_EQ(b.notes[0].note, std::stoi(config::default_note(3)));
    EXPECT_EQ(b.notes[1].track, 4);
    EXPECT_EQ(b.notes[2].track, 3);
    EXPECT_EQ(b.notes[2].first, 28);
    EXPECT_EQ(b.notes[2].openings, 1);
    EXPECT_EQ(b.notes[3].track, 5);
    EXPECT_EQ(b.notes[3].note, -1); // a track that plays no note
    // Every hole is punched once; the slot 20-22 is punched at its two ends.
    EXPECT_EQ(b.punches, 7);

    const BookOfOpenings plain = book_of(openings, instrument());
    EXPECT_EQ(plain.notes.size(), openings.size()); // without bridges, each opening is a note
}

TEST(BookSteps, ScaleSeenFromBothEdges) {
    EXPECT_TRUE(instrument().symmetric);
    EXPECT_FALSE(instrument({{"Position(29)", "600"}}).symmetric);
    EXPECT_EQ(instrument({{"Position(2)", "32"}}).refus,
              "Lecture impossible : deux pistes sont plus proches que la largeur du poinçon");
}
