/*
 * Checks the text entries of a punch list and the stops calculated from them. Entries are
 * fixed-width strings, so sorting them as text also puts them in order of position, and both
 * PunchList and calcul_pas_y are tested against that order. The stop tests give calcul_pas_y a
 * list of notes and a punch length in steps, then compare the stops it returns and the list that
 * has them merged in. The last tests cover the punch lengths and list sizes for which no plan is
 * made.
 */
#include "score/punch_list.h"

#include "app/numbers.h"
#include "score/stops.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace grivo::score;

namespace {

std::vector<std::string> stops_at(std::initializer_list<int> positions) {
    std::vector<std::string> out;
    for (int p : positions)
        out.push_back(stop_entry(p));
    return out;
}

} // namespace

TEST(PunchList, EntriesHaveTheirFixedColumns) {
    // Positions are rounded to whole steps: 74.289 gives 74, and 107.5 below gives 108. The
    // position takes the first seven columns, the note starts at column 8 and the keyword at
    // column 14, counted from 0.
    EXPECT_EQ(note_start_entry(74.289, "00060", 107.289), "0000074 00060 NOTE 0000107");
    // The trailing space belongs to the entry; comparisons are on the whole text, so dropping it
    // would break equality.
    EXPECT_EQ(note_end_entry(107.5, "00060"), "0000108 00060 NTOF ");
    EXPECT_EQ(stop_entry(103), "0000103 ##### PASY");
    EXPECT_EQ(entry_position("0000107 00060 NTOF "), 107);
    EXPECT_EQ(entry_keyword("0000103 ##### PASY"), "PASY");
    // An empty entry is accepted and reads as position 0 with no keyword.
    EXPECT_EQ(entry_position(""), 0);
    EXPECT_EQ(entry_keyword(""), "");
}

TEST(PunchList, PositionsAreWrittenWithTheSevenDigitPattern) {
    for (double v : {0.0, -0.2, 0.5, 2.5, 74.289, 9999999.4, 12345678.0, -3.5, 1e20}) {
        EXPECT_EQ(stop_entry(v), grivo::digit_pattern(v, 7) + " ##### PASY") << v;
        // Only the first seven characters count as the position, even where a value such as
        // 12345678 does not fit the pattern.
        EXPECT_EQ(entry_position(stop_entry(v)),
                  grivo::val(grivo::digit_pattern(v, 7).substr(0, 7)))
            << v;
    }
}

TEST(PunchList, SortsByTextAndKeepsEqualEntries) {
    const PunchList list({"0000200 00060 NOTE 0000200", "0000100 00062 NOTE 0000100",
                          "0000100 00060 NTOF ", "0000100 00060 NOTE 0000100", "0000100 ##### PASY",
                          "0000100 00060 NTOF "});
    // At one position '#' sorts before the digits, so a stop precedes the notes; for the same
    // note, NOTE precedes NTOF because 'O' sorts before 'T'.
    const std::vector<std::string> expected = {
        "0000100 ##### PASY",  "0000100 00060 NOTE 0000100", "0000100 00060 NTOF ",
        "0000100 00060 NTOF ", "0000100 00062 NOTE 0000100", "0000200 00060 NOTE 0000200"};
    EXPECT_EQ(list.entries(), expected);
    EXPECT_EQ(list.size(), 6u);
    EXPECT_EQ(list.entry(5), expected[5]);
    // An index past the end gives an empty entry instead of failing.
    EXPECT_EQ(list.entry(6), "");
}

TEST(PunchList, MergePutsEveryAddedEntryAtItsPlace) {
    PunchList list({"0000100 00060 NOTE 0000110", "0000110 00060 NTOF "});
    // The added entries are deliberately out of order: merge must not rely on sorted input.
    list.merge({"0000109 ##### PASY", "0000103 ##### PASY", "0000110 ##### PASY"});
    const std::vector<std::string> expected = {"0000100 00060 NOTE 0000110", "0000103 ##### PASY",
                                               "0000109 ##### PASY", "0000110 ##### PASY",
                                               "0000110 00060 NTOF "};
    EXPECT_EQ(list.entries(), expected);
}

struct StopCase {
    // Also becomes the suffix of the generated test's name, so it must be unique and hold no
    // spaces.
    const char* name;
    std::vector<std::string> entries;
    // In ascending order, since the result is compared element by element.
    std::vector<std::string> stops;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StopCase.
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class Stops : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stops, FillEveryGapLongerThanThePunchUnderANote) {
    const StopCase& c = GetParam();
    const PunchList notes(c.entries);
    const StopsResult r = calcul_pas_y(notes, 3);
    ASSERT_EQ(r.status, PlanStatus::Ok);
    EXPECT_EQ(r.stops, c.stops);
    EXPECT_EQ(r.list.size(), c.entries.size() + c.stops.size());
    // The count covers notes and stops and starts with a space: the Slot case has 2 + 3 entries
    // and gives " 5".
    EXPECT_EQ(r.entry_count_text, " " + std::to_string(r.list.size()));
    EXPECT_TRUE(std::is_sorted(r.list.entries().begin(), r.list.entries().end()));
    for (const auto& s : c.stops)
        EXPECT_NE(std::find(r.list.entries().begin(), r.list.entries().end(), s),
                  r.list.entries().end());

    // Stops already in the list divide the gaps, so a second run finds none longer than the punch
    // and adds nothing.
    const StopsResult again = calcul_pas_y(r.list, 3);
    EXPECT_TRUE(again.stops.empty());
    EXPECT_EQ(again.list.entries(), r.list.entries());
}

// With a punch of 3, a gap of exactly 3 needs no stop and a gap of 4 needs one. Counting restarts
// at each entry: in OverlappingSlots the note at 105 moves the next stop to 108, not 106. Between
// 106 and 300 no note is held, so that gap stays empty.
INSTANTIATE_TEST_SUITE_P(
    PunchThree, Stops,
    ::testing::Values(StopCase{"Slot",
                               {"0000100 00060 NOTE 0000110", "0000110 00060 NTOF "},
                               stops_at({103, 106, 109})},
                      StopCase{"GapOfP", {"0000100 00060 NOTE 0000103", "0000103 00060 NTOF "}, {}},
                      StopCase{"GapOfPPlusOne",
                               {"0000100 00060 NOTE 0000104", "0000104 00060 NTOF "},
                               stops_at({103})},
                      StopCase{"SingleHolesFarApart",
                               {"0000100 00060 NOTE 0000100", "0000100 00060 NTOF ",
                                "0000200 00060 NOTE 0000200", "0000200 00060 NTOF "},
                               {}},
                      StopCase{"OverlappingSlots",
                               {"0000100 00060 NOTE 0000110", "0000105 00062 NOTE 0000120",
                                "0000110 00060 NTOF ", "0000120 00062 NTOF "},
                               stops_at({103, 108, 113, 116, 119})},
                      StopCase{"NoneAfterTheLastEndOfAGroup",
                               {"0000100 00060 NOTE 0000106", "0000106 00060 NTOF ",
                                "0000300 00060 NOTE 0000300", "0000300 00060 NTOF "},
                               stops_at({103})},
                      StopCase{"Empty", {}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(Stops, EmptyListShowsZero) {
    EXPECT_EQ(calcul_pas_y(PunchList{}, 3).entry_count_text, " 0");
}

TEST(Stops, PunchBelowOneStepIsRefused) {
    const PunchList slot({"0000100 00060 NOTE 0000110", "0000110 00060 NTOF "});
    // 0.5 is positive but still shorter than one step, so it is refused like zero.
    for (double p : {0.0, -2.0, 0.5}) {
        const StopsResult r = calcul_pas_y(slot, p);
        EXPECT_EQ(r.status, PlanStatus::Refused) << p;
        EXPECT_FALSE(r.message.empty());
        EXPECT_TRUE(r.stops.empty());
    }
}

TEST(Stops, TooManyStopsEndTheComputation) {
    const PunchList book({"0000000 00060 NOTE 0032768", "0032768 00060 NTOF "});
    // Stops fall at 2, 4 and so on up to 32766; the last gap equals the punch, hence 16384 - 1.
    const StopsResult ok = calcul_pas_y(book, 2); // 16,383 stops
    EXPECT_EQ(ok.status, PlanStatus::Ok);
    EXPECT_EQ(ok.stops.size(), 16383u);

    const StopsResult r =
        calcul_pas_y(PunchList({"0000000 00060 NOTE 9999999", "9999999 00060 NTOF "}), 1);
    EXPECT_EQ(r.status, PlanStatus::TooMany);
    EXPECT_EQ(r.message, kTooManyMessage);
    EXPECT_TRUE(r.list.empty());
}

TEST(Stops, PunchLengthIsWholeStepsOfThePunch) {
    // 3 / 0.83 is about 3.6 and gives 3; 0.8 / 0.83 is about 0.96 and gives 0, a length
    // calcul_pas_y refuses.
    EXPECT_EQ(longueur_poincon("3", 0.83), 3);
    EXPECT_EQ(longueur_poincon("0.8", 0.83), 0);
    EXPECT_EQ(longueur_poincon("4,9", 1), 4);
}

TEST(Stops, NotesAndStopsTogetherOverTheLimit) {
    // 10,000 slots of 9 steps with p = 3: 20,000 note entries and 20,000 stops, each below the
    // limit, 40,000 together.
    std::vector<std::string> entries;
    for (int i = 0; i < 10000; ++i) {
        // Each slot gets stops at 3 and 6 steps from its start; the 11 steps to the next slot get
        // none.
        entries.push_back(note_start_entry(20.0 * i, "00060", 20.0 * i + 9));
        entries.push_back(note_end_entry(20.0 * i + 9, "00060"));
    }
    const StopsResult r = calcul_pas_y(PunchList(entries), 3);
    EXPECT_EQ(r.status, PlanStatus::TooMany);
    EXPECT_EQ(r.message, kTooManyMessage);
}
