// The arrangement of a tune for the organ, each choice on a small tune against notes worked by
// hand; the order the choices apply in; the automatic transposition; the choices kept as text.
// With no choice, the plan is the one the conversion gave before the arrangement existed, byte
// for byte, on every tune of the tests.
//
// The default instrument: 0.83 mm a punch step, 0.06 mm of cardboard a ms (a ms is 0.0723 step),
// a 3-step punch whose first punch is 2 steps after the note's start. A note at 1000 ms lasting
// 500 ms has its openings from step 74 to step 107; at 1500 ms lasting 200 ms from 110 to 121.
// Openings whose first and last punches are 3 steps apart or less touch (no cardboard); 4 steps
// leave 0.32 mm (thinner than the 1 mm minimum), 5 steps 1.15 mm, 7 steps 2.81 mm (wider than
// the 2 mm key).

#include "score/arrangement.h"

#include "../../../bench/largest_tune.h"
#include "../support/part_tunes.h"
#include "../support/temp_folder.h"
#include "config/set_file.h"
#include "score/book_sound.h"
#include "score/transposition.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

using namespace grivo;
using namespace grivo::score;
using grivo::test::TuneNote;

namespace {

struct Note {
    int note = 0;
    long first = 0, last = 0;
    bool operator==(const Note&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Note& n) {
    return o << "{" << n.note << ", " << n.first << ", " << n.last << "}";
}

std::vector<Note> notes_of(const ConversionResult& r) {
    std::vector<Note> out;
    for (const NoteEvent& e : r.note_events)
        out.push_back({e.note, e.first, e.last});
    return out;
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A scale of its own: the tracks play these notes.
ConversionSettings scale_of(std::vector<std::string> notes) {
    ConversionSettings s = test::plain_settings();
    s.NBTouches = std::to_string(notes.size());
    notes.resize(s.Note.size(), "0");
    s.Note = notes;
    return s;
}

CheckSettings checks_of(const ConversionSettings& s, std::vector<int> drums = {}) {
    CheckSettings c = check_settings_from(test::fields_of(s));
    c.pistes_percussion = std::move(drums);
    return c;
}

class Arrange : public ::testing::Test {
protected:
    TempFolder folder;
    int files = 0;
    test::ReadTune read(const std::vector<TuneNote>& notes) {
        return test::read_tune(test::tune_of(notes), folder.file(std::to_string(files++) + ".mid"));
    }
};

} // namespace

TEST_F(Arrange, EachChoiceOnATuneWorkedByHand) {
    const Arrangement none;
    auto with = [](auto set) {
        ConversionChoices c;
        set(c.arrangement);
        return c;
    };
    const ConversionSettings six = scale_of({"48", "55", "62", "72", "79", "84"});
    struct Case {
        const char* what;
        std::vector<TuneNote> tune;
        ConversionChoices choix;
        std::vector<Note> expected;
        Decompte before, after; // the checks without the choice, then with it
        ConversionSettings settings = test::plain_settings();
    };
    const std::vector<Case> cases = {
        {"a bass and a high note folded: 36 to the nearest C a track plays, 98 to the highest D",
         {{1, 1, 1000, 500, 36}, {1, 1, 1500, 200, 98}},
         with([](Arrangement& a) { a.replier = true; }),
         {{48, 74, 107}, {86, 110, 121}},
         {.hors_gamme = 2},
         {}},
        {"inside the compass, 60 has no track: 48 and 72 as near, 72 nearer the middle (66); "
         "no C sharp anywhere, 61 stays outside",
         {{1, 1, 1000, 500, 60}, {1, 1, 1500, 200, 61}},
         with([](Arrangement& a) { a.replier = true; }),
         {{72, 74, 107}, {61, 110, 121}},
         {.hors_gamme = 2},
         {.hors_gamme = 1},
         six},
        {"a line doubled by a second part: each note once",
         {{1, 1, 1000, 500, 60},
          {1, 1, 1500, 500, 64},
          {2, 2, 1000, 500, 60},
          {2, 2, 1500, 500, 64}},
         with([](Arrangement& a) { a.unissons = true; }),
         {{60, 74, 107}, {64, 110, 143}},
         {.fusions = 2},
         {}},
        {"two starts within one punch step: one note, from the earlier start to the later end",
         {{1, 1, 1000, 500, 60}, {2, 2, 1002, 600, 60}},
         with([](Arrangement& a) { a.unissons = true; }),
         {{60, 74, 114}},
         {.fusions = 1},
         {}},
        {"legato repeats: the first note ends 7 steps before the next (wider than the key)",
         {{1, 1, 1000, 500, 60}, {1, 1, 1500, 500, 60}},
         with([](Arrangement& a) { a.separer = true; }),
         {{60, 74, 103}, {60, 110, 143}},
         {.fusions = 1},
         {}},
        {"a single hole cannot be shortened: the pair stays merged, inseparable",
         {{1, 1, 1000, 40, 60}, {2, 2, 1020, 200, 60}},
         with([](Arrangement& a) { a.separer = true; }),
         {{60, 74, 74}, {60, 76, 87}},
         {.fusions = 1},
         {.fusions = 1, .inseparables = 1}},
        {"a bridge of 0.32 mm widened to the minimum: 5 steps between the openings",
         {{1, 1, 1000, 500, 60}, {1, 1, 1510, 200, 60}},
         with([](Arrangement& a) { a.elargir = true; }),
         {{60, 74, 106}, {60, 111, 122}},
         {.ponts = 1},
         {}},
        {"a drum hit left out: the instrument has no drum",
         {{1, 1, 1500, 200, 60}, {1, 10, 1000, 40, 48}},
         with([](Arrangement& a) { a.sans_percussion = true; }),
         {{60, 110, 121}},
         {.percussions = 1},
         {}},
        {"a drum hit on the drum's track (36 on track 2, note 48), one it lacks left out; the "
         "melody moved by the whole tune's transposition, the drum not",
         {{1, 10, 1000, 40, 36}, {1, 10, 1200, 40, 38}, {1, 1, 1500, 200, 60}},
         [] {
             ConversionChoices c;
             c.transposition = 2;
             c.arrangement.sans_percussion = true;
             c.arrangement.percussion = {{36, 2}};
             return c;
         }(),
         {{48, 74, 74}, {62, 110, 121}},
         {.hors_gamme = 2},
         {}},
    };
    for (const Case& k : cases) {
        const test::ReadTune t = read(k.tune);
        ASSERT_TRUE(t.read.ok()) << k.what;
        const ConversionResult r = test::convert(t, k.settings, k.choix);
        ASSERT_EQ(r.status, PlanStatus::Ok) << k.what;
        EXPECT_EQ(notes_of(r), k.expected) << k.what;
        // The drum's track is no melody track.
        const CheckSettings checks = checks_of(k.settings, {2});
        ConversionChoices before = k.choix;
        before.arrangement = none;
        before.transposition = 0;
        EXPECT_EQ(decompte(verifications(test::convert(t, k.settings, before).note_events,
                                         checks_of(k.settings))),
                  k.before)
            << k.what;
        EXPECT_EQ(decompte(verifications(r.note_events, checks)), k.after) << k.what;
    }
}

TEST_F(Arrange, SeparatedRepeatsSoundAsTwoNotesMergedOnesAsOne) {
    const test::ReadTune t = read({{1, 1, 1000, 500, 60}, {1, 1, 1500, 500, 60}});
    const ConversionSettings s = test::plain_settings();
    ConversionChoices c;
    for (const auto& [separer, sounds] : {std::pair{false, 1u}, std::pair{true, 2u}}) {
        c.arrangement.separer = separer;
        const ConversionResult r = test::convert(t, s, c);
        const std::vector<SoundNote> heard =
            notes_du_carton(test::geometry_of(r, s), {kLargeurToucheParDefaut});
        EXPECT_EQ(heard.size(), sounds) << separer;
    }
    // A wider key asks for more cardboard: 3 mm, 8 steps.
    c.arrangement.largeur_touche_mm = 3;
    EXPECT_EQ(notes_of(test::convert(t, s, c)), (std::vector<Note>{{60, 74, 102}, {60, 110, 143}}));
    // A key narrower than the minimum bridge: the minimum all the same.
    c.arrangement.largeur_touche_mm = 0.5;
    c.arrangement.pont_min_mm = 1;
    EXPECT_EQ(notes_of(test::convert(t, s, c)), (std::vector<Note>{{60, 74, 105}, {60, 110, 143}}));
}

TEST_F(Arrange, ANoteShortenedAsFarAsItGoesWhenTheKeysWidthCannotBeReached) {
    // 1000 ms for 120 ms: openings 74 to 79; the next at 1100 ms (another part): 82. Down to
    // one punch (74) leaves 8 steps: 3.64 mm, more than the 1 mm minimum and less than a 4 mm
    // key.
    const test::ReadTune t = read({{1, 1, 1000, 120, 60}, {2, 2, 1100, 200, 60}});
    ConversionChoices c;
    c.arrangement.separer = true;
    c.arrangement.largeur_touche_mm = 4;
    EXPECT_EQ(notes_of(test::convert(t, test::plain_settings(), c)),
              (std::vector<Note>{{60, 74, 74}, {60, 82, 93}}));
    // Asked for more than one punch can leave: the pair is left as it is.
    c.arrangement.pont_min_mm = 5;
    EXPECT_EQ(notes_of(test::convert(t, test::plain_settings(), c)),
              (std::vector<Note>{{60, 74, 79}, {60, 82, 93}}));
}

TEST_F(Arrange, TheOrderOfTheChoicesCounts) {
    // A bass doubled an octave below: folded first, the two are one pitch, then one note.
    const test::ReadTune t = read({{1, 1, 1000, 500, 48}, {2, 2, 1000, 500, 36}});
    ConversionChoices c;
    c.arrangement.replier = c.arrangement.unissons = true;
    const ConversionResult r = test::convert(t, test::plain_settings(), c);
    EXPECT_EQ(notes_of(r), (std::vector<Note>{{48, 74, 107}}));

    // Joined before they were folded, they stay two notes merged on one track.
    const ConversionSettings s = test::plain_settings();
    std::istringstream listing(t.listing);
    const ListingContents contents = contenu_du_listing(listing, t.read.pistes);
    std::vector<BookNote> notes = notes_du_livre(contents.notes, note_geometry(s, '.'));
    const ContexteArrangement context = contexte_arrangement(s);
    joindre_unissons(notes, context);
    replier_octaves(notes, context);
    EXPECT_EQ(notes.size(), 2u);
    EXPECT_EQ(verifications(evenements_des_notes(notes), checks_of(s)).fusions.size(), 1u);

    // A part's own transposition comes before the folding: the bass 13 semitones up is 49, which
    // no track plays, folded to the only C sharp, 73 (folded first, 48 moved up would be 61).
    c.arrangement.unissons = false;
    c.arrangement.transpositions = {{{2, 2}, 13}};
    EXPECT_EQ(notes_of(test::convert(t, s, c)), (std::vector<Note>{{48, 74, 107}, {73, 74, 107}}));
}

TEST_F(Arrange, TheCountsOfEveryStepFollowTheChoicesInTheirOrder) {
    // A repeated note, a bass no track plays, a drum on a melody pitch.
    const test::ReadTune t = read({{1, 1, 1000, 500, 60},
                                   {1, 1, 1500, 500, 60},
                                   {2, 2, 1500, 500, 36},
                                   {3, 10, 3000, 40, 48}});
    std::istringstream listing(t.listing);
    const ListingContents contents = contenu_du_listing(listing, t.read.pistes);
    const ConversionSettings s = test::plain_settings();
    ConversionChoices c;
    Arrangement& a = c.arrangement;
    a.sans_percussion = a.replier = a.unissons = a.separer = true;
    const auto steps = decomptes_des_etapes(contents.notes, c, note_geometry(s, '.'),
                                            contexte_arrangement(s), checks_of(s));
    const std::array<Decompte, kEtapes> expected = {{
        {.fusions = 1, .hors_gamme = 1, .percussions = 1}, // as read
        {.fusions = 1, .hors_gamme = 1},                   // the drum out
        {.fusions = 1, .hors_gamme = 1},                   // no part moved
        {.fusions = 1},                                    // the bass 36 on 48
        {.fusions = 1},                                    // not one pitch: nothing joined
        {},                                                // the 60s separated
        {},                                                // no bridge to widen
    }};
    EXPECT_EQ(steps, expected);
}

TEST(AutomaticTransposition, FewestOutsideOnceFoldedThenTheSmallestShift) {
    // A C major scale over two octaves; a tune in D major (F sharp and C sharp have no track).
    ConversionSettings s = scale_of(
        {"48", "50", "52", "53", "55", "57", "59", "60", "62", "64", "65", "67", "69", "71", "72"});
    std::vector<ListedNote> notes;
    for (int n : {62, 64, 66, 67, 69, 71, 73, 74, 38, 90}) {
        ListedNote l;
        l.note = n;
        l.part = {1, 1};
        notes.push_back(l);
    }
    const ContexteArrangement c = contexte_arrangement(s);
    EXPECT_EQ(transposition_automatique(notes, {}, c), -2);
    // Every name has a track: nothing to gain, no shift.
    const ContexteArrangement chromatic = contexte_arrangement(test::plain_settings());
    EXPECT_EQ(transposition_automatique(notes, {}, chromatic), 0);
    // The parts' own shifts first: the part already moved down two semitones fits as it is.
    ConversionChoices moved;
    moved.arrangement.transpositions = {{{1, 1}, -2}};
    EXPECT_EQ(transposition_automatique(notes, moved, c), 0);
    // Kept when asked for.
    ConversionChoices given;
    given.transposition = 5;
    EXPECT_EQ(arrangement_automatique(notes, given, {}, c, true).transposition, 5);
    const ConversionChoices chosen = arrangement_automatique(notes, given, {}, c);
    EXPECT_EQ(chosen.transposition, -2);
    EXPECT_TRUE(chosen.arrangement.sans_percussion && chosen.arrangement.replier &&
                chosen.arrangement.unissons && chosen.arrangement.separer &&
                chosen.arrangement.elargir);
}

TEST(ArrangementText, ChoicesAndValuesReadBackAndWrongTextsAreRefused) {
    Arrangement a;
    a.sans_percussion = a.replier = a.separer = true;
    a.percussion = {{36, 5}, {38, 6}};
    a.transpositions = {{{1, 1}, 12}, {{2, 10}, -3}};
    a.pont_min_mm = 1.15;
    a.largeur_touche_mm = 0.1 + 0.2; // read back to the last bit
    std::map<std::string, std::string> keys;
    for (const auto& [k, v] : cles_de_l_arrangement(a, true))
        keys[k] = v;
    EXPECT_EQ(keys["transpositions_parties"], "1:1=+12,2:10=-3");
    EXPECT_EQ(keys["percussion"], "36:5,38:6");
    EXPECT_FALSE(keys.count("unissons"));
    const auto from = [](std::map<std::string, std::string> k) {
        return [k](const std::string& key) -> std::optional<std::string> {
            const auto f = k.find(key);
            return f == k.end() ? std::nullopt : std::optional<std::string>(f->second);
        };
    };
    Arrangement back;
    ASSERT_TRUE(arrangement_des_cles(from(keys), back));
    EXPECT_EQ(back, a);
    EXPECT_EQ(back.largeur_touche_mm, a.largeur_touche_mm);
    // The preferences keep the choices without the values.
    EXPECT_EQ(cles_de_l_arrangement(a, false).size(), 4u);
    // No key: no arrangement, today's conversion.
    ASSERT_TRUE(arrangement_des_cles(from({}), back));
    EXPECT_TRUE(back.aucun());
    for (const auto& [key, wrong] : {std::pair{"replier", "oui"},
                                     {"transpositions_parties", "1=3"},
                                     {"transpositions_parties", "1:1=200"},
                                     {"transpositions_parties", "1:1=2,1:1=3"},
                                     {"percussion", "36:64"},
                                     {"percussion", "36"},
                                     {"pont_min_mm", "-1"},
                                     {"largeur_touche_mm", "2 mm"}})
        EXPECT_FALSE(arrangement_des_cles(from({{key, wrong}}), back)) << key << "=" << wrong;
}

// The plans the conversion gave before notes were arranged: those of tests/data/score, and of
// the largest tune of the benchmarks by its hash.
TEST(NoArrangement, EveryTuneOfTheTestsGivesTodaysPlanByteForByte) {
    TempFolder folder;
    const std::string root = GRIVO_SOURCE_DIR;
    const test::ReadTune demo =
        test::read_tune(read_bytes(root + "/share/Demo.mid"), folder.file("Demo.mid"));
    const config::ParameterFileRead set = config::read_parameter_file(root + "/share/Demo.set");
    ASSERT_TRUE(set.ok);
    std::map<std::string, std::string, std::less<>> given;
    for (const config::SetAssignment& a : set.set.assignments)
        given[a.field] = a.text;
    const ConversionSettings demo_set = conversion_settings_from([&](std::string_view name) {
        const auto f = given.find(name);
        return f != given.end() ? f->second : config::default_field_text(name);
    });
    const test::ReadTune parts = test::read_tune(test::part_tune(), folder.file("Parties.mid"));
    const test::ReadTune largest =
        test::read_tune(bench::largest_tune(), folder.file("largest.mid"));

    // Choices that change nothing: no flag, whatever the values.
    ConversionChoices idle;
    idle.arrangement.pont_min_mm = 3;
    idle.arrangement.largeur_touche_mm = 9;
    idle.arrangement.percussion = {{36, 1}};
    for (const ConversionChoices& c : {ConversionChoices{}, idle}) {
        EXPECT_EQ(test::plan_text(test::convert(demo, demo_set, c)),
                  read_bytes(GRIVO_TEST_DATA "/score/demo.plan"));
        EXPECT_EQ(test::plan_text(test::convert(demo, test::bridged_settings(), c)),
                  read_bytes(GRIVO_TEST_DATA "/score/demo_ponts.plan"));
        EXPECT_EQ(test::plan_text(test::convert(parts, test::plain_settings(), c)),
                  read_bytes(GRIVO_TEST_DATA "/score/parties_defaut.plan"));
        EXPECT_EQ(test::plan_text(test::convert(parts, test::bridged_settings(), c)),
                  read_bytes(GRIVO_TEST_DATA "/score/parties_ponts.plan"));
        // FNV-1a of the plan the conversion gave before.
        std::uint64_t h = 0xcbf29ce484222325u;
        for (unsigned char b : test::plan_text(test::convert(largest, test::plain_settings(), c)))
            h = (h ^ b) * 0x100000001b3u;
        EXPECT_EQ(h, 0x88f4c320024877bau);
    }
    // Every choice on, on tunes where none finds anything to do: the same bytes too.
    ConversionChoices all;
    all = arrangement_automatique({}, all, {}, contexte_arrangement(test::plain_settings()));
    EXPECT_EQ(test::plan_text(test::convert(demo, demo_set, all)),
              read_bytes(GRIVO_TEST_DATA "/score/demo.plan"));
    EXPECT_EQ(test::plan_text(test::convert(largest, test::plain_settings(), all)),
              test::plan_text(test::convert(largest, test::plain_settings())));
}

TEST(PercussionOnTheMelody, CountedWithoutAnyChoiceNotOnTheDrumsOwnTracks) {
    CheckSettings s;
    s.pas_perfo_mm = 1;
    s.Poincon = 3;
    s.scale = {48, 60, 48};
    NoteEvent drum{48, 10, 10, 100, {1, 10}};
    NoteEvent melody{60, 20, 20, 200, {1, 1}};
    // Two tracks play 48: a drum there lands on both, one check naming them.
    const std::vector<NoteCheck> both = percussions_sur_melodie({drum, melody}, s);
    ASSERT_EQ(both.size(), 1u);
    EXPECT_EQ(both[0].tracks, (std::vector<int>{1, 3}));
    s.pistes_percussion = {3};
    const std::vector<NoteCheck> left = percussions_sur_melodie({drum, melody}, s);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].track, 1);
    EXPECT_EQ(left[0].step, 10);
    EXPECT_EQ(resume_verifications(decompte(verifications({drum, melody}, s))),
              "1 percussion sur la mélodie");
    Decompte d;
    d.fusions = 12;
    d.inseparables = 3;
    d.ponts = 2;
    d.hors_gamme = 5;
    d.percussions = 40;
    EXPECT_EQ(resume_verifications(d), "12 notes fusionnées (dont 3 inséparables), 2 ponts trop "
                                       "fins, 5 notes hors gamme, 40 percussions sur la mélodie");
    d.fusions = d.inseparables = 1;
    EXPECT_TRUE(resume_verifications(d).starts_with("1 note fusionnée (dont 1 inséparable), "))
        << resume_verifications(d);
}

TEST_F(Arrange, TheTableOfTranspositionsWithTheArrangementIsThatOfEachPlan) {
    const test::ReadTune t =
        read({{1, 1, 1000, 500, 61}, {1, 1, 1500, 500, 60}, {2, 2, 1500, 500, 48}});
    std::istringstream listing(t.listing);
    const ListingContents contents = contenu_du_listing(listing, t.read.pistes);
    const ConversionSettings s = scale_of({"48", "55", "62", "72", "79", "84"});
    ConversionChoices c;
    c.arrangement.replier = true;
    std::string refus;
    const std::vector<TranspositionFit> rows =
        table_des_transpositions(contents.notes, c, s, '.', refus);
    ASSERT_EQ(rows.size(), 49u) << refus;
    for (const TranspositionFit& f : rows) {
        ConversionChoices moved = c;
        moved.transposition = f.transposition;
        const BookChecks k = verifications(test::convert(t, s, moved).note_events, checks_of(s));
        EXPECT_EQ(f.hors_gamme, static_cast<int>(k.hors_gamme.size())) << f.transposition;
        EXPECT_EQ(f.fusionnees, static_cast<int>(k.fusions.size())) << f.transposition;
    }
    // Without arrangement, the table of the notes' holes, as before.
    const std::vector<TranspositionFit> plain =
        table_des_transpositions(contents.notes, {}, s, '.', refus);
    EXPECT_EQ(plain, table_des_transpositions(base_des_transpositions(contents.notes, s, '.')));
}
