// The checks of a book before it is cut: notes merged, thin bridges, notes outside the scale,
// holes on a fold. The definition at its edges, then tunes through the conversion as the
// window and grivo-cli make them.

#include "../support/part_tunes.h"
#include "app/numbers.h"
#include "config/parameter_fields.h"
#include "score/book_checks.h"
#include "score/conversion.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace grivo::score;
using grivo::test::note_record;

namespace {

const std::string kEnd = "HEAD ##10000  /m/Valse.mid 01500\r\nENDF 9999999\r\n";

ConversionResult convert(const std::string& listing, const std::string& PontY = "0") {
    ConversionInput in;
    in.settings = default_conversion_settings();
    in.settings.PontY = PontY;
    std::istringstream text(listing);
    return conversion(in, text);
}

// The default instrument: 0.83 mm a step, a 3 mm punch, Mini 1.00 mm, note 60 on track 6.
CheckSettings defaults() {
    return check_settings_from(grivo::config::default_field_text);
}

std::vector<std::pair<long, long>> steps_of(const std::vector<NoteCheck>& checks) {
    std::vector<std::pair<long, long>> out;
    for (const NoteCheck& c : checks)
        out.emplace_back(c.previous_last, c.step);
    return out;
}

} // namespace

TEST(BookChecks, MergedWhenNoCardboardIsLeftThinBelowMini) {
    // 1 mm a step and a 3 mm punch: punches 3 steps apart touch.
    CheckSettings s;
    s.pas_perfo_mm = 1;
    s.Poincon = 3;
    s.Mini = 1.5;
    s.scale = {60};
    struct Case {
        long gap; // first punch of the second note after the last of the first
        bool merged, thin;
    };
    for (const Case c : {Case{-2, true, false}, Case{0, true, false}, Case{2, true, false},
                         Case{3, true, false}, Case{4, false, true}, Case{5, false, false}}) {
        const BookChecks r =
            verifications({{60, 100, 110, 0}, {60, 110 + c.gap, 120 + c.gap, 9}}, s);
        EXPECT_EQ(r.fusions.size(), c.merged ? 1u : 0u) << "gap " << c.gap;
        EXPECT_EQ(r.ponts.size(), c.thin ? 1u : 0u) << "gap " << c.gap;
        for (const auto& list : {r.fusions, r.ponts})
            for (const NoteCheck& k : list) {
                EXPECT_EQ(k.track, 1);
                EXPECT_EQ(k.step, 110 + c.gap);
                EXPECT_DOUBLE_EQ(k.pont_mm, c.gap - 3.0);
                EXPECT_DOUBLE_EQ(k.temps_ms, 9);
            }
    }
    // A bridge of exactly Mini is not thin.
    s.Mini = 1;
    EXPECT_TRUE(verifications({{60, 100, 110, 0}, {60, 114, 120, 0}}, s).ponts.empty());
}

TEST(BookChecks, ANoteInsideALongerOneAndTracksSharingANote) {
    CheckSettings s;
    s.pas_perfo_mm = 1;
    s.Poincon = 3;
    s.Mini = 1;
    s.scale = {60, 62, 60, 0};
    // The short note lies inside the long one; the third comes after the long one ends.
    const BookChecks r = verifications({{60, 100, 200, 0},
                                        {60, 120, 125, 0},
                                        {60, 150, 150, 0},
                                        {62, 10, 10, 0},
                                        {61, 40, 40, 5},
                                        {60, 210, 210, 0}},
                                       s);
    // Both tracks of note 60 merge against the far end of the long note: one check for both.
    EXPECT_EQ(steps_of(r.fusions), (std::vector<std::pair<long, long>>{{200, 120}, {200, 150}}));
    ASSERT_EQ(r.fusions.size(), 2u);
    EXPECT_EQ(r.fusions[0].track, 1);
    EXPECT_EQ(r.fusions[0].tracks, (std::vector<int>{1, 3}));
    EXPECT_TRUE(r.ponts.empty()); // 210 - 200 = 10 steps: 7 mm of cardboard
    ASSERT_EQ(r.hors_gamme.size(), 1u);
    EXPECT_EQ(r.hors_gamme[0].note, 61);
    EXPECT_EQ(r.hors_gamme[0].step, 40);
}

TEST(BookChecks, RepeatedNotesOfATuneThroughTheConversion) {
    // "Do Do Do" legato: each note starts where the previous one ends; the same notes with
    // 100 ms of silence between them; then two notes 4 steps apart (0.32 mm of cardboard).
    const ConversionResult legato =
        convert(note_record(1000, 60, 500) + note_record(1500, 60, 500) +
                note_record(2000, 60, 500) + kEnd);
    ASSERT_EQ(legato.status, PlanStatus::Ok);
    ASSERT_EQ(legato.note_events.size(), 3u);
    EXPECT_EQ(legato.note_events[0].first, 74); // the worked example: 74 to 107
    EXPECT_EQ(legato.note_events[0].last, 107);
    EXPECT_DOUBLE_EQ(legato.note_events[1].start_ms, 1500);
    // The second note starts 3 steps after the first ends (merged), the third 4 steps after
    // the second (whole steps, rounded as the list writes them): 0.32 mm, a thin bridge.
    const BookChecks l = verifications(legato.note_events, defaults());
    ASSERT_EQ(l.fusions.size(), 1u);
    EXPECT_EQ(l.fusions[0].track, 6);
    EXPECT_EQ(l.fusions[0].previous_last, 107);
    EXPECT_EQ(l.fusions[0].step, 110);
    EXPECT_DOUBLE_EQ(l.fusions[0].temps_ms, 1500);
    ASSERT_EQ(l.ponts.size(), 1u);
    EXPECT_EQ(l.ponts[0].previous_last, 143);
    EXPECT_EQ(l.ponts[0].step, 147);
    EXPECT_DOUBLE_EQ(l.ponts[0].temps_ms, 2000);

    const ConversionResult apart =
        convert(note_record(1000, 60, 400) + note_record(1500, 60, 400) + kEnd);
    EXPECT_TRUE(verifications(apart.note_events, defaults()).fusions.empty());
    EXPECT_TRUE(verifications(apart.note_events, defaults()).ponts.empty());

    // Single holes at 74 and 78: 4 x 0.83 - 3 = 0.32 mm.
    const ConversionResult close =
        convert(note_record(1000, 60, 0) + note_record(1056, 60, 0) + kEnd);
    ASSERT_EQ(close.note_events.size(), 2u);
    ASSERT_EQ(close.note_events[1].first, 78);
    const BookChecks c = verifications(close.note_events, defaults());
    EXPECT_TRUE(c.fusions.empty());
    ASSERT_EQ(c.ponts.size(), 1u);
    EXPECT_NEAR(c.ponts[0].pont_mm, 0.32, 1e-9);
}

TEST(BookChecks, TheBridgesOfOneLongNoteAreNotFlagged) {
    // PontY 1: P = 4, the holes of the note 4 steps apart leave 0.32 mm, below Mini; they are
    // the bridge rule's, inside one note.
    const ConversionResult r = convert(note_record(1000, 60, 2000) + kEnd, "1");
    ASSERT_EQ(r.status, PlanStatus::Ok);
    ASSERT_EQ(r.note_events.size(), 1u);
    EXPECT_GT(r.punch_list.size(), 20u);
    const BookChecks c = verifications(r.note_events, defaults());
    EXPECT_TRUE(c.fusions.empty());
    EXPECT_TRUE(c.ponts.empty());
}

TEST(BookChecks, HolesOnTheFoldsOfTheBook) {
    EXPECT_EQ(plis(100, 350), (std::vector<double>{100, 200, 300}));
    EXPECT_TRUE(plis(0, 350).empty());
    EXPECT_TRUE(plis(-5, 350).empty());

    // A slot from 74 to 107 covers 59.5 to 89.9 mm; a hole at step 161 covers 131.7 to 134.7.
    const ConversionResult r =
        convert(note_record(1000, 60, 500) + note_record(2200, 62, 0) + kEnd);
    const BookSettings s = book_settings_from(grivo::config::default_field_text, r.duree_pas_ms);
    const BookGeometry g = book_geometry(r.punch_list, s);
    ASSERT_TRUE(g.ok());
    const std::vector<TrouSurPli> on80 = trous_sur_plis(g, 80);
    ASSERT_EQ(on80.size(), 1u);
    EXPECT_EQ(on80[0].track, 6);
    EXPECT_EQ(on80[0].step, 74);
    EXPECT_DOUBLE_EQ(on80[0].pli_mm, 80);
    EXPECT_TRUE(trous_sur_plis(g, 45).empty()); // 90 and 135 fall just past both
    const std::vector<TrouSurPli> both = trous_sur_plis(g, 44.5);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_DOUBLE_EQ(both[0].pli_mm, 89);
    EXPECT_EQ(both[1].track, 7);
    EXPECT_EQ(both[1].step, 161);
    EXPECT_DOUBLE_EQ(both[1].pli_mm, 133.5);
    EXPECT_TRUE(trous_sur_plis(g, 0).empty());
}

TEST(BookChecks, TextsOfTheLists) {
    EXPECT_EQ(ligne_verification("Do", 60, 2345, 172, {12}, ','),
              "Do 60 à 0 mn 02,345 s (pas 172, piste 12)");
    EXPECT_EQ(ligne_verification("", 61, 61000, 4, {}, '.'), "61 à 1 mn 01.000 s (pas 4)");
    EXPECT_EQ(ligne_verification("Do", 60, 0, 5, {3, 12}, '.', "canal 1"),
              "Do 60 à 0 mn 00.000 s (pas 5, pistes 3 et 12) ; canal 1");
    EXPECT_EQ(ligne_verification("Do", 60, 0, 5, {1, 3, 12}, '.'),
              "Do 60 à 0 mn 00.000 s (pas 5, pistes 1, 3 et 12)");
    EXPECT_EQ(resume_verifications(0, 0, 0, 0), "aucun défaut");
    // The name of a book for titles, with or without a folder.
    EXPECT_EQ(nom_livre("/m/Valse.mid"), "Valse");
    EXPECT_EQ(nom_livre("air.mid"), "air");
    EXPECT_EQ(nom_livre("air"), "air");
    EXPECT_EQ(nom_livre("/m/.cache"), ".cache");
    EXPECT_EQ(resume_verifications(2, 1, 12, 3),
              "2 notes fusionnées, 1 pont trop fin, 12 notes hors gamme, 3 trous sur un pli");
    EXPECT_EQ(resume_verifications(1, 0, 1, 1),
              "1 note fusionnée, 1 note hors gamme, 1 trou sur un pli");
}

TEST(BookChecks, ListsInTimeOrderWithTheirPartsAndTheCountsBeforePunching) {
    CheckSettings s;
    s.pas_perfo_mm = 1;
    s.Poincon = 3;
    s.Mini = 1;
    s.scale = {60, 64, 60};
    const TrackChannel melodie{1, 1}, basse{2, 2}, batterie{3, 10};
    // Two parts, listed one after the other as the reader writes them: a later note of the
    // first part comes before an earlier one of the second. The melody's repeat could not be
    // separated by the arrangement.
    const std::vector<NoteEvent> events = {
        {60, 100, 110, 500, melodie},     {60, 111, 120, 900, melodie, false, true},
        {61, 50, 50, 300, melodie},       {60, 300, 310, 2000, basse},
        {60, 310, 320, 2100, basse},      {61, 20, 20, 100, basse},
        {60, 1000, 1000, 5000, batterie}, {64, 400, 400, 2500, batterie},
        {35, 410, 410, 2600, batterie}};
    const BookChecks r = verifications(events, s);
    ASSERT_EQ(r.fusions.size(), 2u);
    EXPECT_EQ(r.fusions[0].temps_ms, 900);
    EXPECT_EQ(r.fusions[0].part, melodie);
    EXPECT_EQ(r.fusions[0].tracks, (std::vector<int>{1, 3}));
    EXPECT_TRUE(r.fusions[0].inseparable);
    EXPECT_EQ(r.fusions[1].temps_ms, 2100);
    EXPECT_EQ(r.fusions[1].part, basse);
    EXPECT_FALSE(r.fusions[1].inseparable);
    ASSERT_EQ(r.hors_gamme.size(), 3u);
    EXPECT_EQ(r.hors_gamme[0].temps_ms, 100);
    EXPECT_EQ(r.hors_gamme[1].temps_ms, 300);
    EXPECT_EQ(r.hors_gamme[2].note, 35);
    // The drums on tracks of the scale, in time order, one check a hit naming its tracks; the
    // hit no track plays is outside the scale only.
    ASSERT_EQ(r.percussions.size(), 2u);
    EXPECT_EQ(r.percussions[0].note, 64);
    EXPECT_EQ(r.percussions[0].tracks, (std::vector<int>{2}));
    EXPECT_EQ(r.percussions[1].note, 60);
    EXPECT_EQ(r.percussions[1].tracks, (std::vector<int>{1, 3}));
    EXPECT_EQ(decompte(r), (Decompte{.fusions = 2,
                                     .inseparables = 1,
                                     .ponts = 0,
                                     .hors_gamme = 3,
                                     .sur_plis = 0,
                                     .percussions = 2}));
    // The instrument's drum tracks are no melody.
    CheckSettings drums = s;
    drums.pistes_percussion = {3, 2};
    const std::vector<NoteCheck> on_melody = percussions_sur_melodie(events, drums);
    ASSERT_EQ(on_melody.size(), 1u);
    EXPECT_EQ(on_melody[0].tracks, (std::vector<int>{1}));

    // One line a note, with its part and its name; the inseparable pairs and the drums after.
    std::vector<PartSummary> parts(2);
    parts[0].part = melodie;
    parts[0].name = "M\xe9lodie";
    parts[1].part = basse;
    parts[1].name = "Basse";
    NoteNameTable names{};
    names[60] = "Do";
    const std::vector<CheckLine> lines = lignes_verifications(r, names, parts, '.');
    std::vector<std::string> kinds;
    for (const CheckLine& l : lines)
        kinds.push_back(l.kind);
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"Note fusionnée", "Note fusionnée", "Paire inséparable",
                                        "Note hors gamme", "Note hors gamme", "Note hors gamme",
                                        "Percussion sur la mélodie", "Percussion sur la mélodie"}));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].text,
              "Do 60 à 0 mn 00.900 s (pas 111, pistes 1 et 3) ; piste Midi 1, canal 1 « Mélodie »");
    EXPECT_TRUE(lines[0].inseparable);
    EXPECT_EQ(lines[1].text, "Do 60 à 0 mn 02.100 s (pas 310, pistes 1 et 3) ; piste Midi 2, "
                             "canal 2 « Basse »");
    EXPECT_FALSE(lines[1].inseparable);
    EXPECT_EQ(lines[2].text, lines[0].text);
    EXPECT_EQ(lines[5].text, "35 à 0 mn 02.600 s (pas 410) ; piste Midi 3, canal 10");
    EXPECT_EQ(lines[6].text, "64 à 0 mn 02.500 s (pas 400, piste 2) ; piste Midi 3, canal 10");
    EXPECT_EQ(lines[7].text,
              "Do 60 à 0 mn 05.000 s (pas 1000, pistes 1 et 3) ; piste Midi 3, canal 10");
    EXPECT_EQ(partie_texte({-1, 4}, parts), "canal 4");

    // The same events given twice (a file read twice into one list) are listed once.
    const BookChecks twice = verifications({{61, 20, 20, 100, basse}, {61, 20, 20, 100, basse}}, s);
    EXPECT_EQ(twice.hors_gamme.size(), 1u);

    // The counts before punching: the checks' own.
    const Decompte d = decompte(r);
    EXPECT_TRUE(a_signaler_avant_perforation(d));
    EXPECT_EQ(question_avant_perforation(d),
              "Le carton comporte 3 notes hors gamme, 2 notes fusionnées (dont 1 inséparable), 0 "
              "ponts trop fins, 2 percussions sur la mélodie. Perforer quand même ?");
    EXPECT_EQ(constat_avant_perforation({.fusions = 1, .ponts = 1, .hors_gamme = 1}),
              "Le carton comporte 1 note hors gamme, 1 note fusionnée, 1 pont trop fin.");
    EXPECT_EQ(resume_avant_perforation(d),
              "À vérifier : 3 hors gamme, 2 fusionnées, 2 percussions");
    EXPECT_FALSE(a_signaler_avant_perforation({}));
    EXPECT_FALSE(a_signaler_avant_perforation({.sur_plis = 4})) << "folds are not asked about";
    EXPECT_TRUE(a_signaler_avant_perforation({.percussions = 1}));
    EXPECT_EQ(resume_avant_perforation({}), "");
}

TEST(BookChecks, EachNoteOfTheConversionKnowsItsPart) {
    // A format 1 file's listing: the tempo track 0, then tracks 1 and 2.
    const std::string listing = "TEMP 0000000 000000 0500000\r\n" + note_record(1000, 60, 100) +
                                "TNAM 0000000 000000 Basse\r\n" + note_record(500, 48, 100);
    ConversionInput in;
    in.settings = default_conversion_settings();
    const std::size_t second = listing.find("TNAM");
    in.pistes = {{0, 0},
                 {1, static_cast<long long>(listing.find("NOTE"))},
                 {2, static_cast<long long>(second)}};
    std::istringstream text(listing + kEnd);
    const ConversionResult r = conversion(in, text);
    ASSERT_EQ(r.note_events.size(), 2u);
    EXPECT_EQ(r.note_events[0].part, (TrackChannel{1, 1}));
    EXPECT_EQ(r.note_events[1].part, (TrackChannel{2, 1}));
}
