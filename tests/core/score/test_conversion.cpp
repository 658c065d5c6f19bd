/*
 * Feeds short listings to the conversion and checks what comes out: punch entries, stops, end time
 * and length, and the message for the operator. Most tests build note records, pass them with
 * settings through the local convert helper, and compare the result with positions worked out by
 * hand. Tables of cases vary the note shape, the end position, the scale and the refused settings.
 * The remaining tests cover plans that grow too large, listings cut short or unreadable, and the
 * reading of the settings from named fields. Nearly all the numbers rest on the default machine:
 * 0.83 mm a step at 60 mm/s.
 */
#include "score/conversion.h"

#include "../support/part_tunes.h"
#include "app/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

using namespace grivo::score;
using grivo::test::note_record;

namespace {

// The closing records of a listing. The HEAD record is what sets head_seen, so tests that expect
// false there leave this text out.
const std::string kEnd = "HEAD ##10000  /m/Valse.mid 01500\r\nENDF 9999999\r\n";

// Runs a listing held in memory. The separator serves twice: it decides how PontY is read as a
// number and how the length is written.
ConversionResult convert(const std::string& listing,
                         const ConversionSettings& s = default_conversion_settings(),
                         char separator = '.') {
    ConversionInput in;
    in.settings = s;
    in.fichier_midi = "/m/Valse.mid";
    in.decimal_separator = separator;
    std::istringstream text(listing);
    return conversion(in, text);
}

// Default settings with one change applied. The parameter is a plain function pointer, so the
// lambdas passed in must capture nothing.
ConversionSettings with(void (*change)(ConversionSettings&)) {
    ConversionSettings s = default_conversion_settings();
    change(s);
    return s;
}

// Drops the PASY entries and keeps the NOTE and NTOF ones in their order, so that a note's shape
// can be compared without listing its stops.
std::vector<std::string> without_stops(const PunchList& list) {
    std::vector<std::string> out;
    for (const auto& e : list.entries())
        if (entry_keyword(e) != "PASY") out.push_back(e);
    return out;
}

// The listing of one single hole whose first punch falls on position `e` (default settings).
std::string hole_at(int e) {
    // Inverts the conversion: e - 2 steps of 0.83 mm at 0.06 mm/ms. Rounding up keeps the start
    // from falling short of the step, and the excess is under 1 ms, about 0.07 step. For e = 1000,
    // 13805.67 becomes 13806 ms, which converts back to 1000.02 and is written 1000.
    return note_record(static_cast<int>(std::ceil((e - 2) * 0.83 / 0.06)), 60, 0) + kEnd;
}

} // namespace

// The start is 1000 * 0.06 / 0.83 = 72.289 steps, and h = 2 puts the first punch at 74.289. The
// length is Int(36.14) = 36 steps, so the last punch is at 74.289 + 36 - 3 = 107.289. Positions
// are rounded when written, giving 74 and 107.
TEST(Conversion, WorkedExampleWithoutBridgesIsOneSlotWithItsStops) {
    const ConversionResult r = convert(note_record(1000, 60, 500) + kEnd);
    ASSERT_EQ(r.status, PlanStatus::Ok) << r.message;
    EXPECT_EQ(without_stops(r.punch_list),
              (std::vector<std::string>{"0000074 00060 NOTE 0000107", "0000107 00060 NTOF "}));
    std::vector<std::string> stops;
    // Stops advance by p = 3 from the first punch and end at 104, because the 3 steps left to 107
    // need none.
    for (int s = 77; s <= 104; s += 3)
        stops.push_back(stop_entry(s));
    EXPECT_EQ(r.stops, stops);
    // The stops are merged into the punch list by position, so the first of them stands between
    // the note's start and its end.
    EXPECT_EQ(r.punch_list.entry(1), "0000077 ##### PASY");
    // Ten stops and two note entries. The leading space is part of the text.
    EXPECT_EQ(r.entry_count_text, " 12");
    EXPECT_DOUBLE_EQ(r.pas_perfo_mm, 10 * 0.083);
    EXPECT_TRUE(r.head_seen);
}

// The period is P = p + PontY = 5. After the first punch at 74 the holes sit on multiples of 5 and
// not on 74 + 5k, so 75 follows at once.
TEST(Conversion, WorkedExampleWithBridgesAlignsTheHolesOnThePeriod) {
    const ConversionResult r =
        convert(note_record(1000, 60, 500) + kEnd, with([](auto& s) { s.PontY = "2"; }));
    ASSERT_EQ(r.status, PlanStatus::Ok) << r.message;
    std::vector<std::string> expected;
    // A gate gets a single hole as long as it is not past last - P = 102.289, so 100 is the last
    // one to do so.
    for (int pos : {74, 75, 80, 85, 90, 95, 100}) {
        expected.push_back(note_start_entry(pos, "00060", pos));
        expected.push_back(note_end_entry(pos, "00060"));
    }
    // The next gate, 105, is past that bound, so what is left of the note becomes one slot up to
    // the last punch.
    expected.push_back("0000105 00060 NOTE 0000107");
    expected.push_back("0000107 00060 NTOF ");
    EXPECT_EQ(r.punch_list.entries(), expected);
    // The closing slot is only 2 steps long, and the cardboard between holes is not part of a held
    // note, so nothing needs a stop.
    EXPECT_TRUE(r.stops.empty());
    // Seven holes and one slot, two entries each.
    EXPECT_EQ(r.entry_count_text, " 16");
}

// One note and the entries it must give. The last three fields have defaults, so a case names them
// only when it departs from the default start, punch or speed.
struct NoteCase {
    const char* name;
    int duration_ms;
    const char* PontY;
    bool finger;
    // Start and end entries without stops, in punch list order.
    std::vector<std::string> entries;
    int start_ms = 1000;
    const char* Poincon = "3";
    const char* vitesse = "60";
};

// GoogleTest finds this through the parameter's type, so it must stay in the namespace of
// NoteCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const NoteCase& c, std::ostream* os) {
    *os << c.name;
}

class NoteShapes : public ::testing::TestWithParam<NoteCase> {};

// Checks the shape of a single note. With PontY 2, 240 ms is Int(17.35) = 17 steps, under the
// threshold of 18, and stays one slot; 250 ms is 18 steps and is bridged, with a last slot from 85
// to 89.
TEST_P(NoteShapes, GiveTheirHolesAndSlots) {
    const NoteCase& c = GetParam();
    ConversionSettings s = default_conversion_settings();
    s.PontY = c.PontY;
    // The finger length is added to the last punch before rounding. For 50 ms the note is 3 steps
    // long, so its last punch equals its first, 74.289; adding 1.446 gives 75.735, written 76.
    s.finger_on = c.finger;
    s.Poincon = c.Poincon;
    s.vitesse = c.vitesse;
    const ConversionResult r = convert(note_record(c.start_ms, 60, c.duration_ms) + kEnd, s);
    ASSERT_EQ(r.status, PlanStatus::Ok) << r.message;
    // Longer slots also carry stops, which these cases leave out of the comparison.
    EXPECT_EQ(without_stops(r.punch_list), c.entries);
}

// Start 72.289 steps, first 74.289; p = 3, threshold 6 x 3 = 18 steps, finger 1.446 steps.
INSTANTIATE_TEST_SUITE_P(
    DefaultMachine, NoteShapes,
    ::testing::Values(
        NoteCase{"ShortNoteIsASingleHole",
                 50,
                 "0",
                 false,
                 {"0000074 00060 NOTE 0000074", "0000074 00060 NTOF "}},
        NoteCase{"BelowThresholdHasNoBridges",
                 240,
                 "2",
                 false,
                 {"0000074 00060 NOTE 0000088", "0000088 00060 NTOF "}},
        NoteCase{"AtThresholdHasBridges",
                 250,
                 "2",
                 false,
                 {"0000074 00060 NOTE 0000074", "0000074 00060 NTOF ", "0000075 00060 NOTE 0000075",
                  "0000075 00060 NTOF ", "0000080 00060 NOTE 0000080", "0000080 00060 NTOF ",
                  "0000085 00060 NOTE 0000089", "0000089 00060 NTOF "}},
        NoteCase{"FingerLengthensASingleHole",
                 50,
                 "0",
                 true,
                 {"0000074 00060 NOTE 0000076", "0000076 00060 NTOF "}},
        NoteCase{"FingerLengthensASlot",
                 500,
                 "0",
                 true,
                 {"0000074 00060 NOTE 0000109", "0000109 00060 NTOF "}},
        // 83 x 0.06 / 0.83 is 5.999999999999999 left to right: d = 5, last 76.289.
        NoteCase{"Duration83msIsFiveSteps",
                 83,
                 "0",
                 false,
                 {"0000074 00060 NOTE 0000076", "0000076 00060 NTOF "}},
        // Int(332 x 0.06 / 0.83) = 23: last 74.289 + 23 - 3.
        NoteCase{"Duration332msIsTwentyThreeSteps",
                 332,
                 "0",
                 false,
                 {"0000074 00060 NOTE 0000094", "0000094 00060 NTOF "}},
        // 30 x 0.0415 / 0.83 is exactly 1.5 (grouped, 1.4999999999999998); with
        // p = 1 (h = 0) the hole is at 1.5, written halves away from zero.
        NoteCase{"StartOnAnExactHalf",
                 0,
                 "0",
                 false,
                 {"0000002 00060 NOTE 0000002", "0000002 00060 NTOF "},
                 30,
                 "1",
                 "41.5"},
        // p = Int(4.2 / 0.83) = 5: h = 2.5 to even, 2.
        NoteCase{"OddPunchLengthHalvesToEven",
                 50,
                 "0",
                 false,
                 {"0000074 00060 NOTE 0000074", "0000074 00060 NTOF "},
                 1000,
                 "4.2"},
        // p = 1: h = 0.5 to even, 0; the hole is at the start of the note.
        NoteCase{"PunchOfOneStepHalvesToZero",
                 0,
                 "0",
                 false,
                 {"0000072 00060 NOTE 0000072", "0000072 00060 NTOF "},
                 1000,
                 "1"},
        // From 0 ms for 291 ms: first 2, d = 21, last 20 = the gate 15 + P. The
        // gate equal to last - P still gets its single hole.
        NoteCase{"BridgeOnTheLastGate",
                 291,
                 "2",
                 false,
                 {"0000002 00060 NOTE 0000002", "0000002 00060 NTOF ", "0000005 00060 NOTE 0000005",
                  "0000005 00060 NTOF ", "0000010 00060 NOTE 0000010", "0000010 00060 NTOF ",
                  "0000015 00060 NOTE 0000015", "0000015 00060 NTOF ", "0000020 00060 NOTE 0000020",
                  "0000020 00060 NTOF "},
                 0}),
    [](const auto& info) { return info.param.name; });

// An end position and the values derived from it. For 10000 the time is 10000 * 13.8333 = 138333
// ms, which splits into 2 minutes, 18 seconds and a remainder of 333 ms; the length is 8300 mm, or
// 8,30 m.
struct EndCase {
    const char* name;
    int E;
    const char* Text8;
    const char* mn;
    const char* sec;
    // Milliseconds left after the whole minutes and seconds are taken out; they are cut from the
    // duration text, not rounded into it.
    long long reste;
    const char* duree;
    const char* longueur;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class EndValues : public ::testing::TestWithParam<EndCase> {};

// The end values come from the position of the last entry itself, without taking h off: 1000 gives
// 13833 ms, although the note starts at 13806.
TEST_P(EndValues, FollowTheLastPosition) {
    const EndCase& c = GetParam();
    const ConversionResult r = convert(hole_at(c.E), default_conversion_settings(), ',');
    ASSERT_EQ(r.status, PlanStatus::Ok) << r.message;
    // Guards the rounding in hole_at: if the hole fell on another step, the texts below would be
    // compared with the wrong position.
    ASSERT_EQ(entry_position(r.punch_list.entries().back()), c.E);
    EXPECT_EQ(r.end_ms_text, c.Text8);
    EXPECT_EQ(r.duree_morceau, std::stoll(c.Text8));
    EXPECT_EQ(r.end_minutes_text, c.mn);
    EXPECT_EQ(r.end_seconds_text, c.sec);
    EXPECT_EQ(r.reste_fin_ms, c.reste);
    EXPECT_EQ(r.texte_duree, c.duree);
    EXPECT_EQ(r.texte_longueur, c.longueur);
    EXPECT_EQ(r.service_message, std::string("Prêt à perforer - ") + c.duree + " - " + c.longueur);
    // The start values stay at zero even though the first hole lies far into the book.
    EXPECT_EQ(r.start_ms_text, "0");
    EXPECT_EQ(r.start_minutes_text, "0");
    EXPECT_EQ(r.start_seconds_text, "0");
}

INSTANTIATE_TEST_SUITE_P(DefaultMachine, EndValues,
                         ::testing::Values(EndCase{"E1000", 1000, "13833", "0", "13", 833,
                                                   "Durée: 0 mn 13 s", "Longueur carton: 0,83 m"},
                                           EndCase{"E10000", 10000, "138333", "2", "18", 333,
                                                   "Durée: 2 mn 18 s", "Longueur carton: 8,30 m"}),
                         [](const auto& info) { return info.param.name; });

TEST(Conversion, LengthUsesTheOperatorsSeparator) {
    EXPECT_EQ(convert(hole_at(1000), default_conversion_settings(), '.').texte_longueur,
              "Longueur carton: 0.83 m");
}

// A listing without records is no refusal: it gives an Ok status, an empty plan and zero texts.
TEST(Conversion, EmptyListingEndsAtZero) {
    const ConversionResult r = convert("");
    ASSERT_EQ(r.status, PlanStatus::Ok);
    EXPECT_TRUE(r.punch_list.empty());
    EXPECT_EQ(r.end_ms_text, "0");
    EXPECT_EQ(r.end_seconds_text, "0");
    EXPECT_EQ(r.entry_count_text, " 0");
    EXPECT_EQ(r.texte_duree, "Durée: 0 mn 00 s");
    EXPECT_FALSE(r.head_seen);
}

// The scale settings and the message they must lead to. An empty message means that the ready text
// is expected instead.
struct ScaleCase {
    const char* name;
    bool check;
    const char* NBTouches;
    const char* message; // empty: the ready message
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name;
}

class ScaleCheck : public ::testing::TestWithParam<ScaleCase> {};

// A note without a track changes the message but never the punch list. Shortening the scale to 28
// tracks also loses 68, which raises the count from one to two.
TEST_P(ScaleCheck, CountsMissingNotesAndKeepsTheirEntries) {
    const ScaleCase& c = GetParam();
    ConversionSettings s = default_conversion_settings();
    s.check_scale = c.check;
    s.NBTouches = c.NBTouches;
    // 60 is track 6 of the default scale, 61 is on no track, 68 only on track 29.
    const ConversionResult r = convert(note_record(1000, 60, 50) + note_record(2000, 61, 50) +
                                           note_record(3000, 68, 50) + kEnd,
                                       s);
    ASSERT_EQ(r.status, PlanStatus::Ok);
    // Each 50 ms note is a single hole with a start and an end entry, so three notes make 6, the
    // one off the scale included.
    EXPECT_EQ(r.punch_list.size(), 6u);
    // The note number takes five characters after the seven digits of the position and a space.
    // Index 2 is the start entry of the second note.
    EXPECT_EQ(r.punch_list.entry(2).substr(8, 5), "00061");
    // The ready text goes on with the seconds and the length, so only its beginning is compared.
    if (*c.message)
        EXPECT_EQ(r.service_message, c.message);
    else
        EXPECT_EQ(r.service_message.rfind("Prêt à perforer - Durée: 0 mn ", 0), 0u)
            << r.service_message;
}

INSTANTIATE_TEST_SUITE_P(
    DefaultScale, ScaleCheck,
    ::testing::Values(ScaleCase{"Unticked", false, "29", ""},
                      ScaleCase{"OneMissing", true, "29",
                                "ATTENTION :  1 note n'est pas dans la gamme de l'orgue"},
                      ScaleCase{"TracksInUseOnly", true, "28",
                                "ATTENTION :  2 notes ne sont pas dans la gamme de l'orgue"},
                      // No track in use: nothing to punch, never "ready".
                      ScaleCase{"NoTrack", false, "0",
                                "Aucune note de ce fichier Midi sur une piste de l'instrument"}),
    [](const auto& info) { return info.param.name; });

// The speed is above zero and is a valid number, so this refusal depends on the duration of the
// piece and not on the field alone.
TEST(Conversion, AnAbsurdSpeedIsRefusedNotPrintedAsAnEndlessDuration) {
    // One step of 0.83 mm at 1e-9 mm/s lasts 8.3e11 ms: no bound nor text could hold the piece.
    const ConversionResult r = convert(note_record(1000, 60, 500) + kEnd,
                                       with([](auto& s) { s.vitesse = "0.000000001"; }));
    EXPECT_EQ(r.status, PlanStatus::Refused);
    EXPECT_EQ(r.message, "Conversion impossible : durée du morceau hors limites (vitesse "
                         "d'avancement trop faible)");
    EXPECT_TRUE(r.punch_list.empty());
    EXPECT_EQ(r.service_message.find("Prêt à perforer"), std::string::npos);
}

TEST(Conversion, TooManyNoteEntriesGiveAnEmptyPlan) {
    std::string listing;
    // With P = 4, each note of 7228 steps becomes about 1800 holes of two entries, so ten notes
    // give roughly 36000 entries before stops matter.
    for (int k = 0; k < 10; ++k)
        listing += note_record(k * 100000, 60, 99999);
    const ConversionResult r = convert(listing + kEnd, with([](auto& s) { s.PontY = "1"; }));
    EXPECT_EQ(r.status, PlanStatus::TooMany);
    EXPECT_EQ(r.message, "Nombre d'évènements trop important\r\nSuggestion :\r\nAugmenter le seuil "
                         "d'insertion des ponts");
    // Going over the limit leaves no partial plan behind: the list is emptied, not cut off.
    EXPECT_TRUE(r.punch_list.empty());
}

TEST(Conversion, TooManyStopsGiveAnEmptyPlan) {
    std::string listing;
    // Without bridges a note has two entries, but its 7225 steps between first and last punch need
    // 2408 stops. Fourteen notes come to 33740 entries in all.
    for (int k = 0; k < 14; ++k)
        listing += note_record(k * 100000, 60, 99999);
    const ConversionResult r = convert(listing + kEnd);
    EXPECT_EQ(r.status, PlanStatus::TooMany);
    EXPECT_EQ(r.message, kTooManyMessage);
    EXPECT_TRUE(r.punch_list.empty());

    std::string fewer;
    // One note fewer gives 13 * 2410 = 31330 entries, which is still accepted, so the two halves
    // bracket the limit.
    for (int k = 0; k < 13; ++k)
        fewer += note_record(k * 100000, 60, 99999);
    const ConversionResult ok = convert(fewer + kEnd);
    EXPECT_EQ(ok.status, PlanStatus::Ok);
    EXPECT_GT(ok.punch_list.size(), 31000u);
}

// One setting replaced by a value that must be refused. `why` is a fragment of the message, enough
// to tell which check spoke.
struct RefusalCase {
    const char* name;
    const char* field;
    const char* text;
    const char* why;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// Two refusals depend on derived values: a 0.8 mm punch is Int(0.8 / 0.83) = 0 steps, and PontY -3
// gives a period of 3 - 3 = 0.
TEST_P(Refusals, ConvertNothing) {
    const RefusalCase& c = GetParam();
    ConversionSettings s = default_conversion_settings();
    // The two arrays run in parallel and must keep the same order. A misspelt field name would
    // change nothing, and the case would then fail because the defaults convert.
    std::string* fields[] = {&s.NbpasY, &s.PasmotY, &s.vitesse, &s.Poincon, &s.PontY};
    const char* names[] = {"NbpasY", "PasmotY", "vitesse", "Poincon", "PontY"};
    for (int i = 0; i < 5; ++i)
        if (std::string(names[i]) == c.field) *fields[i] = c.text;
    const ConversionResult r = convert(note_record(1000, 60, 500) + kEnd, s);
    EXPECT_EQ(r.status, PlanStatus::Refused);
    EXPECT_NE(r.message.find("Conversion impossible"), std::string::npos);
    EXPECT_NE(r.message.find(c.why), std::string::npos) << r.message;
    EXPECT_TRUE(r.punch_list.empty());
    // The check that needs no listing must give the same text as the conversion, so a caller can
    // use it beforehand.
    EXPECT_EQ(refus_conversion(s, '.'), r.message);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Refusals,
    ::testing::Values(RefusalCase{"NoStepCount", "NbpasY", "0", "pas de perforation"},
                      RefusalCase{"NoStepLength", "PasmotY", "abc", "pas de perforation"},
                      RefusalCase{"NoSpeed", "vitesse", "0", "vitesse"},
                      RefusalCase{"PunchBelowOneStep", "Poincon", "0.8", "poinçon"},
                      RefusalCase{"BridgePeriodBelowOne", "PontY", "-3", "période des ponts"},
                      RefusalCase{"BridgesNotANumber", "PontY", "abc", "n'est pas un nombre"},
                      RefusalCase{"BridgesEmpty", "PontY", "", "n'est pas un nombre"},
                      RefusalCase{"BridgesWrongSeparator", "PontY", "2,5", "n'est pas un nombre"}),
    [](const auto& info) { return info.param.name; });

TEST(Conversion, BridgeTestReadsTheWholeTextByTheOperatorsRules) {
    const std::string listing = note_record(1000, 60, 500) + kEnd;
    const auto bridged = convert(listing, with([](auto& s) { s.PontY = "2"; }));
    // Spaces around the number are accepted, and 2,5 gives the same plan as 2, so the period stays
    // at 5 whole steps.
    const auto comma = convert(listing, with([](auto& s) { s.PontY = " 2,5 "; }), ',');
    ASSERT_EQ(comma.status, PlanStatus::Ok) << comma.message;
    EXPECT_EQ(comma.punch_list.entries(), bridged.punch_list.entries());
    // Zero is recognised by value and not by its text: 0,0 also turns the bridges off, which
    // leaves one slot from 74 to 107.
    const auto zero = convert(listing, with([](auto& s) { s.PontY = "0,0"; }), ',');
    EXPECT_EQ(zero.punch_list.entry(0), "0000074 00060 NOTE 0000107");

    double v = 0;
    EXPECT_TRUE(locale_number("-1.5", '.', v));
    EXPECT_EQ(v, -1.5);
    // Characters left after the number make the whole text invalid; the leading 2 is not taken.
    EXPECT_FALSE(locale_number("2x", '.', v));
}

// The code has to match as a whole, since one extra digit leaves the simulation off. The second
// listing has no HEAD record, so it checks both flags in their false state.
TEST(Conversion, SimulationCodeAndHeadRecord) {
    const auto sim = convert(hole_at(10), with([](auto& s) { s.simulation_code = "5173"; }));
    EXPECT_TRUE(sim.ModeSimulation);
    EXPECT_TRUE(sim.head_seen);
    const auto plain =
        convert(note_record(1000, 60, 0), with([](auto& s) { s.simulation_code = "51730"; }));
    EXPECT_FALSE(plain.ModeSimulation);
    EXPECT_FALSE(plain.head_seen);
    // A note of zero duration still gets its hole, with a start and an end entry.
    EXPECT_EQ(plain.punch_list.size(), 2u);
}

// The reader's code travels with the listing. What was read before the failure is still converted
// and the status is Ok, so callers must look at read_complete() to learn that notes may be
// missing.
TEST(Conversion, AfterAFailedReadTheMessageSaysTheFileWasReadIncompletely) {
    ConversionInput in;
    in.settings = default_conversion_settings();
    in.fichier_midi = "/m/Coupe.mid";
    in.decimal_separator = ',';
    in.code_lecture = ReadCode::UnexpectedEof;
    std::istringstream cut(note_record(1000, 60, 500)); // no HEAD record: the reader stopped
    const ConversionResult r = conversion(in, cut);
    ASSERT_EQ(r.status, PlanStatus::Ok) << r.message;
    EXPECT_FALSE(r.read_complete());
    EXPECT_EQ(r.code_lecture, ReadCode::UnexpectedEof);
    EXPECT_FALSE(r.plan_empty());
    EXPECT_FALSE(r.head_seen);
    EXPECT_EQ(r.fichier_midi, "/m/Coupe.mid");
    // The last position is 107: 107 * 13.8333 = 1480 ms shows as 1 s, and 88.81 mm as 0,09 m.
    EXPECT_EQ(r.service_message,
              "Fichier Midi lu incomplètement - Durée: 0 mn 01 s - Longueur carton: 0,09 m");
    EXPECT_EQ(r.service_message.find("Prêt"), std::string::npos);

    // The same input is reused with another code and no records, so the plan is empty while the
    // warning stays.
    in.code_lecture = ReadCode::CannotOpen;
    std::istringstream nothing("");
    const ConversionResult empty = conversion(in, nothing);
    EXPECT_TRUE(empty.plan_empty());
    EXPECT_EQ(empty.fichier_midi, "/m/Coupe.mid");
    EXPECT_EQ(empty.service_message,
              "Fichier Midi lu incomplètement - Durée: 0 mn 00 s - Longueur carton: 0,00 m");
}

// This entry point opens the listing by path. Failing to open it is a refusal, unlike a listing
// that opens but holds nothing.
TEST(Conversion, UnreadableListingIsRefused) {
    ConversionInput in;
    in.settings = default_conversion_settings();
    const auto r = conversion_fichier(in, "/nonexistent/midid.dat");
    EXPECT_EQ(r.status, PlanStatus::Refused);
    EXPECT_EQ(r.message, "Impossible d'ouvrir le fichier /nonexistent/midid.dat");
}

// A name shorter than the extension to be dropped gives an empty text, while a path without any
// slash gives no value at all, so callers have to tell the two apart.
TEST(Conversion, MidiNameDropsFolderAndExtension) {
    EXPECT_EQ(nom_midi_de("/home/a/Valse.mid"), "Valse");
    EXPECT_EQ(nom_midi_de("/a/ab"), "");
    EXPECT_EQ(nom_midi_de("Valse.mid"), std::nullopt);
}

TEST(ConversionSettings, ComeFromTheFieldsByTheirNames) {
    // The transparent comparator lets find take the string_view directly. Position(1) and Check3
    // are there to show that the conversion does not ask for them.
    const std::map<std::string, std::string, std::less<>> fields = {
        {"NbpasY", "8"},   {"PasmotY", "0.1"},   {"vitesse", "50"}, {"Poincon", "2"},
        {"Check4", "1"},   {"Text16", "1.5"},    {"Check5", "1"},   {"NBTouches", "3"},
        {"Note(1)", "60"}, {"Note(63)", "61"},   {"PontY", "1"},    {"Text17", "4"},
        {"Text9", "5173"}, {"Position(1)", "9"}, {"Check3", "1"}};
    std::vector<std::string> asked;
    // The lambda records each name asked for and answers an absent field with an empty text, so a
    // missing field and an empty one look alike to the settings.
    const ConversionSettings s = conversion_settings_from([&](std::string_view name) {
        asked.emplace_back(name);
        const auto f = fields.find(name);
        return f == fields.end() ? std::string() : f->second;
    });
    EXPECT_EQ(s.NbpasY, "8");
    EXPECT_EQ(s.PasmotY, "0.1");
    EXPECT_EQ(s.vitesse, "50");
    EXPECT_EQ(s.Poincon, "2");
    EXPECT_TRUE(s.finger_on);
    EXPECT_EQ(s.finger_mm, "1.5");
    EXPECT_TRUE(s.check_scale);
    EXPECT_EQ(s.NBTouches, "3");
    // The list has 63 places whatever NBTouches says: with 3 tracks in use, Note(63) is still
    // read, and field number n lands at index n - 1.
    ASSERT_EQ(s.Note.size(), 63u);
    EXPECT_EQ(s.Note[0], "60");
    EXPECT_EQ(s.Note[1], "");
    EXPECT_EQ(s.Note[62], "61");
    EXPECT_EQ(s.PontY, "1");
    EXPECT_EQ(s.bridge_threshold, "4");
    EXPECT_EQ(s.simulation_code, "5173");
    // Only the fields the conversion reads are asked for.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "Position(1)"), 0);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "Check3"), 0);
}

// These values carry the worked numbers above: 10 * 0.083 gives the 0.83 mm step, and the
// threshold 6 times the 3 steps of the punch gives 18. Changing one shifts the expected positions
// in the other tests.
TEST(ConversionSettings, DefaultsAreTheDesignDefaults) {
    const ConversionSettings s = default_conversion_settings();
    EXPECT_EQ(s.NbpasY, "10");
    EXPECT_EQ(s.PasmotY, "0.083");
    EXPECT_EQ(s.vitesse, "60");
    EXPECT_EQ(s.Poincon, "3");
    EXPECT_FALSE(s.finger_on);
    EXPECT_EQ(s.finger_mm, "1.2");
    EXPECT_FALSE(s.check_scale);
    EXPECT_EQ(s.NBTouches, "29");
    ASSERT_EQ(s.Note.size(), 63u);
    EXPECT_EQ(s.Note[0], "57");
    // Index 28 is track 29, the last in use by default; the scale cases rely on 68 standing there.
    EXPECT_EQ(s.Note[28], "68");
    EXPECT_EQ(s.Note[29], "0");
    EXPECT_EQ(s.PontY, "0");
    EXPECT_EQ(s.bridge_threshold, "6");
    EXPECT_EQ(s.simulation_code, "");
}
