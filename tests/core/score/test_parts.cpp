// The tracks and channels of a MIDI file and the choices of the conversion: which parts it
// takes and by how many semitones it moves the notes. Without choices (or with every part and
// no transposition) the plan is the one the conversion gave before choices existed.

#include "score/tracks_and_channels.h"

#include "../support/part_tunes.h"
#include "../support/temp_folder.h"
#include "app/numbers.h"
#include "score/entry_fields.h"
#include "score/punch_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

using namespace grivo;
using namespace grivo::score;

namespace {

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

ListingContents contents_of(const test::ReadTune& t) {
    std::istringstream listing(t.listing);
    return contenu_du_listing(listing, t.read.pistes);
}

// The note numbers of the "NOTE" entries, in the order of the plan.
std::vector<int> notes_of(const PunchList& plan) {
    std::vector<int> out;
    for (const std::string& e : plan.entries())
        if (entry_keyword(e) == "NOTE") out.push_back(static_cast<int>(score::read_entry(e).note));
    return out;
}

class Parts : public ::testing::Test {
protected:
    TempFolder folder;
    const test::ReadTune tune = test::read_tune(test::part_tune(), folder.file("Parties.mid"));
};

} // namespace

TEST_F(Parts, ListEveryTrackAndChannelWithNotes) {
    ASSERT_TRUE(tune.read.ok()) << tune.read.message_lecture;
    ASSERT_EQ(tune.read.pistes.size(), 4u); // the tempo track, numbered 0, holds no note
    EXPECT_EQ(tune.read.pistes[0].number, 0);
    EXPECT_EQ(tune.read.pistes[3].number, 3);

    PartSummary melody{{1, 1}, "Melodie", "", 19, false, 24, 60, 81};
    PartSummary bass{{2, 2}, "Basse", "Contrebasse", 32, false, 6, 48, 55};
    PartSummary drums{{2, 10}, "Basse", "Contrebasse", -1, true, 8, 36, 38};
    // Track 3 sets no program: channel 1 plays the program track 1 gave it.
    PartSummary doubling{{3, 1}, "", "", 19, false, 6, 72, 81};
    const std::vector<PartSummary> expected = {melody, bass, drums, doubling};
    EXPECT_EQ(contents_of(tune).parts, expected);
}

TEST_F(Parts, NotesKnowTheirPartAndComeInListingOrder) {
    const ListingContents c = contents_of(tune);
    ASSERT_EQ(c.notes.size(), 44u);
    EXPECT_EQ(c.notes.front().part, (TrackChannel{1, 1}));
    EXPECT_EQ(c.notes.front().note, 72);
    EXPECT_EQ(c.notes.front().velocity, 80);
    EXPECT_EQ(c.notes.back().part, (TrackChannel{3, 1}));
    EXPECT_EQ(notes_choisies(c.notes, std::vector<TrackChannel>{{2, 10}}).size(), 8u);
}

// The plans the conversion gave before it had choices, kept in tests/data/score.
TEST_F(Parts, NoChoicesEveryPartOrNoTranspositionGiveTodaysPlanByteForByte) {
    const std::vector<TrackChannel> every = {{1, 1}, {2, 2}, {2, 10}, {3, 1}};
    for (const auto& [settings, file] :
         {std::pair{test::plain_settings(), "parties_defaut.plan"},
          std::pair{test::bridged_settings(), "parties_ponts.plan"}}) {
        const std::string today = read_bytes(std::string(GRIVO_TEST_DATA "/score/") + file);
        ASSERT_FALSE(today.empty()) << file;
        EXPECT_EQ(test::plan_text(test::convert(tune, settings)), today) << file;
        EXPECT_EQ(test::plan_text(test::convert(tune, settings, {0, every})), today) << file;
        EXPECT_EQ(test::plan_text(test::convert(tune, settings, {0, std::nullopt})), today) << file;
    }
}

TEST_F(Parts, OnlyTheChosenPartsAreConverted) {
    struct Case {
        std::vector<TrackChannel> chosen;
        std::multiset<int> notes; // of the NOTE entries (default settings: one a note)
    };
    const ListingContents c = contents_of(tune);
    const auto notes_in = [&c](const std::vector<TrackChannel>& parts) {
        std::multiset<int> out;
        for (const ListedNote& n : notes_choisies(c.notes, parts))
            out.insert(n.note);
        return out;
    };
    const std::vector<Case> cases = {
        {{{2, 10}}, {36, 36, 36, 36, 38, 38, 38, 38}},
        {{{1, 1}, {3, 1}}, notes_in({{1, 1}, {3, 1}})},
        {{{2, 2}, {2, 10}}, notes_in({{2, 2}, {2, 10}})},
        {{}, {}},
        {{{2, 3}, {7, 1}}, {}}, // parts the file does not have
    };
    for (const Case& k : cases) {
        const ConversionResult r = test::convert(tune, test::plain_settings(), {0, k.chosen});
        ASSERT_EQ(r.status, PlanStatus::Ok);
        const std::vector<int> got = notes_of(r.punch_list);
        EXPECT_EQ(std::multiset<int>(got.begin(), got.end()), k.notes) << k.chosen.size();
    }
    // The scale check counts only what is taken: the drums lack on the default scale.
    const ConversionResult drums = test::convert(tune, test::bridged_settings(), {0, {{{2, 10}}}});
    EXPECT_EQ(drums.notes_hors_gamme, 8);
}

TEST_F(Parts, WithoutTheTracksOfTheReadNoPartCanBeFound) {
    test::ReadTune blind = tune;
    blind.read.pistes.clear();
    const ConversionResult r = test::convert(blind, test::plain_settings(), {0, {{{1, 1}}}});
    EXPECT_TRUE(r.punch_list.empty());
    EXPECT_EQ(test::plan_text(test::convert(blind, test::plain_settings())),
              test::plan_text(test::convert(tune, test::plain_settings())));
}

TEST_F(Parts, ATranspositionMovesEveryNoteAndNothingElse) {
    for (const auto& settings : {test::plain_settings(), test::bridged_settings()}) {
        const ConversionResult base = test::convert(tune, settings);
        for (int t : {-12, -1, 3, 24}) {
            // Today's plan with every note field moved, in the list's own order.
            std::vector<std::string> moved;
            for (std::string e : base.punch_list.entries()) {
                if (entry_keyword(e) != "PASY")
                    e.replace(8, 5, digit_pattern(score::read_entry(e).note + t, 5));
                moved.push_back(e);
            }
            const ConversionResult r = test::convert(tune, settings, {t, std::nullopt});
            EXPECT_EQ(r.punch_list.entries(), PunchList(moved).entries()) << t;
            EXPECT_EQ(r.texte_longueur, base.texte_longueur);
        }
    }
}

TEST(Transposition, ANoteMovedOutOfTheMidiRangeGetsNoEntryAndIsOutsideTheScale) {
    TempFolder folder;
    SmfBuilder b(0, 480);
    b.noteOn(0, 1, 120, 90).noteOff(480, 1, 120).noteOn(0, 1, 5, 90).noteOff(480, 1, 5);
    const test::ReadTune t = test::read_tune(b.endOfTrack().bytes(), folder.file("bords.mid"));
    ConversionSettings s = test::plain_settings();
    s.check_scale = true;
    for (const auto& [shift, kept] :
         {std::pair{8, std::vector<int>{13}}, std::pair{-6, std::vector<int>{114}},
          std::pair{7, std::vector<int>{127, 12}}}) {
        const ConversionResult r = test::convert(t, s, {shift, std::nullopt});
        EXPECT_EQ(notes_of(r.punch_list), kept) << shift;
        EXPECT_EQ(r.notes_hors_gamme, 2) << shift; // none of them is on the default scale
    }
}

TEST(PartPatterns, ReadTracksChannelsAndBoth) {
    std::vector<PartPattern> p;
    ASSERT_TRUE(motifs_de_parties("1,3:2,:10", p));
    ASSERT_EQ(p.size(), 3u);
    EXPECT_TRUE(motif_couvre(p[0], {1, 7}));
    EXPECT_FALSE(motif_couvre(p[0], {2, 1}));
    EXPECT_TRUE(motif_couvre(p[1], {3, 2}));
    EXPECT_FALSE(motif_couvre(p[1], {3, 1}));
    EXPECT_TRUE(motif_couvre(p[2], {0, 10}));
    EXPECT_FALSE(motif_couvre(p[2], {0, 9}));
    EXPECT_EQ(p[1].text, "3:2");
    for (const char* wrong : {"", ",", "1,", "a", "1:0", "1:17", ":", "-1", "1:2:3", " 1"})
        EXPECT_FALSE(motifs_de_parties(wrong, p)) << wrong;
}

// A choice kept for a file (in the preferences, a context's side file) as text, and what it takes
// of the file as it is when it is opened again.
TEST_F(Parts, AKeptChoiceReadsBackAndTakesThePartsTheFileStillHas) {
    const std::vector<TrackChannel> kept = {{1, 1}, {2, 10}, {3, 1}};
    EXPECT_EQ(texte_des_parties(kept), "1:1,2:10,3:1");
    std::vector<TrackChannel> back;
    ASSERT_TRUE(parties_du_texte("1:1,2:10,3:1", back));
    EXPECT_EQ(back, kept);
    for (const char* wrong : {"", "1", ":10", "1:1,2", "1:1,x"})
        EXPECT_FALSE(parties_du_texte(wrong, back)) << wrong;

    const std::vector<PartSummary> parts = contents_of(tune).parts;
    // The file's order, parts it lacks left out.
    const std::vector<TrackChannel> some = {{3, 1}, {9, 4}, {1, 1}};
    EXPECT_EQ(parties_applicables(some, parts), (std::vector<TrackChannel>{{1, 1}, {3, 1}}));
    // Every part, or none the file has, or no choice: every part.
    const std::vector<TrackChannel> all = {{1, 1}, {2, 2}, {2, 10}, {3, 1}};
    EXPECT_EQ(parties_applicables(all, parts), std::nullopt);
    EXPECT_EQ(parties_applicables(std::vector<TrackChannel>{{9, 4}}, parts), std::nullopt);
    EXPECT_EQ(parties_applicables(std::nullopt, parts), std::nullopt);
}
