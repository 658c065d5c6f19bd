// The table of transpositions: for each shift, the notes outside the scale and the notes merged,
// computed from the notes and their holes, checked against the plan of the whole conversion of
// that shift (its punch list and the punch size, through the book's geometry).

#include "score/transposition.h"

#include "../support/part_tunes.h"
#include "../support/temp_folder.h"
#include "app/numbers.h"
#include "score/book_checks.h"
#include "score/entry_fields.h"
#include "score/track_states.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <set>
#include <sstream>

using namespace grivo;
using namespace grivo::score;

namespace {

std::vector<ListedNote> notes_of(const test::ReadTune& t) {
    std::istringstream listing(t.listing);
    return contenu_du_listing(listing, t.read.pistes).notes;
}

// The "NOTE" records of a listing, one listing each.
std::vector<std::string> note_listings(const std::string& listing) {
    std::vector<std::string> out;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("NOTE", 0) == 0) out.push_back(line + "\n");
    return out;
}

// The notes merged for shift t, the long way: the whole tune converted with that shift and its
// book's openings (the run's punches joined at the punch size), and each note converted alone
// to know which of those openings are its own. On each track, notes that share an opening are
// one group; merged = notes - groups.
int merged_from_the_plan(const test::ReadTune& t, const ConversionSettings& s, int shift) {
    const ConversionResult whole = test::convert(t, s, {shift, std::nullopt});
    EXPECT_EQ(whole.status, PlanStatus::Ok);
    const BookGeometry g = test::geometry_of(whole, s);
    EXPECT_TRUE(g.ok()) << g.refus;
    const std::vector<std::string> records = note_listings(t.listing);
    std::vector<std::size_t> group(records.size());
    std::iota(group.begin(), group.end(), 0);
    const auto find = [&group](std::size_t i) {
        while (group[i] != i)
            i = group[i];
        return i;
    };
    std::map<int, std::set<std::size_t>> notes_on; // track -> notes that punch it
    std::map<std::size_t, std::size_t> owner;      // opening -> a note cut in it
    for (std::size_t i = 0; i < records.size(); ++i) {
        test::ReadTune alone;
        alone.listing = records[i];
        const ConversionResult r = test::convert(alone, s, {shift, std::nullopt});
        for (const std::string& e : r.punch_list.entries()) {
            const score::EntryFields f = score::read_entry(e);
            if (f.kind != score::EntryKind::Note) continue;
            for (const BookTrack& track : g.tracks) {
                if (val(s.Note[static_cast<std::size_t>(track.track - 1)]) != f.note) continue;
                const auto punch = punch_of(g, track.track, static_cast<long>(f.step), {});
                EXPECT_TRUE(punch.has_value())
                    << "no punch of track " << track.track << " at " << f.step;
                if (!punch) continue;
                notes_on[track.track].insert(i);
                const std::size_t opening = g.punches[*punch].opening;
                const auto [at, first] = owner.emplace(opening, i);
                if (!first) group[find(i)] = find(at->second);
            }
        }
    }
    int merged = 0;
    for (const auto& [track, notes] : notes_on) {
        std::set<std::size_t> groups;
        for (std::size_t i : notes)
            groups.insert(find(i));
        merged += static_cast<int>(notes.size() - groups.size());
    }
    return merged;
}

int outside_from_the_plan(const test::ReadTune& t, ConversionSettings s, int shift) {
    s.check_scale = true;
    return test::convert(t, s, {shift, std::nullopt}).notes_hors_gamme;
}

// Repeated notes held to the next one (legato), the same notes a little apart, and a long
// note that the bridge rule cuts in holes, on a small scale.
std::string repeats_tune() {
    SmfBuilder b(0, 480);
    for (int k = 0; k < 3; ++k) // three legato C: one slot
        b.noteOn(0, 1, 60, 90).noteOff(240, 1, 60);
    for (int k = 0; k < 3; ++k) // three D a little apart: separate holes
        b.noteOn(k == 0 ? 0 : 120, 1, 62, 90).noteOff(240, 1, 62);
    b.noteOn(120, 1, 64, 90).noteOff(1920, 1, 64); // a long E
    b.noteOn(0, 2, 67, 90).noteOff(480, 2, 67);    // G on two channels at once
    b.noteOn(0, 3, 67, 90).noteOff(480, 3, 67);
    return b.endOfTrack().bytes();
}

// C, then C again just as far as the punch is long (the two openings touch: merged), then C
// one step further (half a millimetre of cardboard: apart), at 1 ms a tick.
std::string touching_tune() {
    SmfBuilder b(0, 480);
    b.tempo(0, 480000);
    b.noteOn(1000, 1, 60, 90).noteOff(10, 1, 60);
    b.noteOn(28, 1, 60, 90).noteOff(10, 1, 60);
    b.noteOn(40, 1, 60, 90).noteOff(10, 1, 60);
    return b.endOfTrack().bytes();
}

// Sizes binary floating point holds exactly: 0.5 mm a step, a 1.5 mm punch (3 steps), 12.5 ms a
// step; punches 3 steps apart touch exactly.
ConversionSettings exact_sizes(ConversionSettings s) {
    s.NbpasY = "4";
    s.PasmotY = "0.125";
    s.Poincon = "1.5";
    s.vitesse = "40";
    return s;
}

ConversionSettings small_scale(ConversionSettings s) {
    const char* const notes[] = {"60", "62", "64", "65", "67", "69", "71", "72"};
    s.NBTouches = "8";
    for (std::size_t i = 0; i < 8; ++i)
        s.Note[i] = notes[i];
    return s;
}

} // namespace

TEST(TranspositionTable, AgreesWithTheWholeConversionOfEveryShift) {
    TempFolder folder;
    struct Tune {
        const char* what;
        std::string bytes;
        ConversionSettings settings;
    };
    ConversionSettings tight = test::bridged_settings();
    tight.PontY = "1"; // bridges of 0.32 mm; a long note's first holes run into each other
    const std::vector<Tune> tunes = {
        {"parts, default machine", test::part_tune(), test::plain_settings()},
        {"parts, bridges and finger", test::part_tune(), test::bridged_settings()},
        {"repeats, small scale", repeats_tune(), small_scale(test::plain_settings())},
        {"repeats, small scale, tight bridges", repeats_tune(), small_scale(tight)},
        {"touching openings, exact sizes", touching_tune(),
         exact_sizes(small_scale(test::plain_settings()))},
    };
    for (const Tune& k : tunes) {
        const test::ReadTune t = test::read_tune(k.bytes, folder.file("air.mid"));
        const TranspositionBasis basis = base_des_transpositions(notes_of(t), k.settings, '.');
        ASSERT_EQ(basis.refus, "") << k.what;
        int merges = 0;
        for (int shift = -24; shift <= 24; ++shift) {
            const TranspositionFit fit = ajustement(basis, shift);
            EXPECT_EQ(fit.hors_gamme, outside_from_the_plan(t, k.settings, shift))
                << k.what << ", shift " << shift;
            EXPECT_EQ(fit.fusionnees, merged_from_the_plan(t, k.settings, shift))
                << k.what << ", shift " << shift;
            merges += fit.fusionnees;
        }
        EXPECT_GT(merges, 0) << k.what << ": the tune shows no merge at all";
    }
}

// The table and the book view's checks count the same merges: for each shift, the table's
// merged notes are the merged pairs the checks list for the plan of that shift.
TEST(TranspositionTable, MergedCountIsTheChecksOfThePlanAtEachShift) {
    TempFolder folder;
    struct Tune {
        const char* what;
        std::string bytes;
        ConversionSettings settings;
    };
    ConversionSettings repeats = small_scale(test::plain_settings());
    repeats.PontY = "2";
    repeats.bridge_threshold = "6";
    const std::vector<Tune> tunes = {
        {"parts, default machine", test::part_tune(), test::plain_settings()},
        {"parts, bridges and finger", test::part_tune(), test::bridged_settings()},
        {"repeats, small scale, bridges", repeats_tune(), repeats},
        {"touching openings, exact sizes", touching_tune(),
         exact_sizes(small_scale(test::plain_settings()))},
    };
    for (const Tune& k : tunes) {
        const test::ReadTune t = test::read_tune(k.bytes, folder.file("air.mid"));
        const TranspositionBasis basis = base_des_transpositions(notes_of(t), k.settings, '.');
        ASSERT_EQ(basis.refus, "") << k.what;
        const CheckSettings checks = check_settings_from(test::fields_of(k.settings));
        int merges = 0;
        for (int shift = -24; shift <= 24; ++shift) {
            const ConversionResult r = test::convert(t, k.settings, {shift, std::nullopt});
            const std::size_t listed = verifications(r.note_events, checks).fusions.size();
            EXPECT_EQ(static_cast<std::size_t>(ajustement(basis, shift).fusionnees), listed)
                << k.what << ", shift " << shift;
            merges += static_cast<int>(listed);
        }
        EXPECT_GT(merges, 0) << k.what << ": the tune shows no merge at all";
    }
}

TEST(TranspositionTable, CountsTheAttacksTheCardboardLoses) {
    TempFolder folder;
    const test::ReadTune t = test::read_tune(repeats_tune(), folder.file("air.mid"));
    ConversionSettings s = small_scale(test::plain_settings());
    s.PontY = "2";
    s.bridge_threshold = "6";
    const TranspositionBasis basis = base_des_transpositions(notes_of(t), s, '.');
    // Three legato C are two notes merged, the G of two channels one; the D stay apart, the
    // long E is a row of holes of its own.
    EXPECT_EQ(ajustement(basis, 0), (TranspositionFit{0, 0, 3}));
    // One semitone up, the small scale lacks C#, D# and G#: 3 + 3 + 2 notes outside; the E,
    // now an F, merges nothing.
    EXPECT_EQ(ajustement(basis, 1), (TranspositionFit{1, 8, 0}));
    // Notes moved past 127 or below 0 are outside the scale.
    EXPECT_EQ(ajustement(basis, 100).hors_gamme, 9);
    EXPECT_EQ(ajustement(basis, -70).hors_gamme, 9);
}

TEST(TranspositionTable, HoldsEveryShiftOnceBestFirst) {
    TempFolder folder;
    const test::ReadTune t = test::read_tune(test::part_tune(), folder.file("air.mid"));
    const TranspositionBasis basis =
        base_des_transpositions(notes_of(t), test::plain_settings(), '.');
    const std::vector<TranspositionFit> rows = table_des_transpositions(basis);
    ASSERT_EQ(rows.size(), 49u);
    std::set<int> shifts;
    for (const TranspositionFit& r : rows)
        shifts.insert(r.transposition);
    EXPECT_EQ(shifts.size(), 49u);
    EXPECT_EQ(*shifts.begin(), -24);
    EXPECT_EQ(*shifts.rbegin(), 24);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const TranspositionFit &a = rows[i - 1], &b = rows[i];
        const auto key = [](const TranspositionFit& f) {
            return std::tuple(f.hors_gamme, f.fusionnees, std::abs(f.transposition),
                              f.transposition);
        };
        EXPECT_LT(key(a), key(b)) << i;
    }
}

TEST(TranspositionTable, RefusesWhatTheConversionRefuses) {
    ConversionSettings s = test::plain_settings();
    s.Poincon = "0.1";
    const TranspositionBasis basis = base_des_transpositions({}, s, '.');
    EXPECT_EQ(basis.refus, refus_conversion(s, '.'));
    EXPECT_FALSE(basis.refus.empty());
}
