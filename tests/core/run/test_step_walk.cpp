#include "run/cardboard_advance.h"
#include "score/punch_list.h"
#include "score/step_walk.h"
#include "score/stops.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace grivo;
using namespace grivo::run;
using namespace grivo::score;

namespace {

using Hole = std::pair<int, int>; // (step, track)

struct Slot {
    int start;
    const char* note;
    int end;
};

// The list of these slots, with the stops of punch length p.
score::PunchList book(const std::vector<Slot>& slots, double p) {
    std::vector<std::string> entries;
    for (const Slot& s : slots) {
        entries.push_back(score::note_start_entry(s.start, s.note, s.end));
        entries.push_back(score::note_end_entry(s.end, s.note));
    }
    return score::calcul_pas_y(score::PunchList(std::move(entries)), p).list;
}

struct Walk {
    std::vector<Hole> holes;
    std::vector<int> moves; // the steps the cardboard was moved to
    std::vector<std::string> advances;
    std::int32_t compteur_Y = 0;
};

// The run's walk (the one the window and the book geometry use), holes recorded instead of
// punched and the cardboard advances counted as the run makes them.
Walk walk(const score::PunchList& list, const std::vector<std::string>& notes, StepBounds bornes,
          std::int32_t compteur_Y, bool AvanceSuspendue = false, TrackStates* kept = nullptr) {
    TrackStates own;
    TrackStates& pistes = kept ? *kept : own;
    if (!kept) reset_tracks(pistes, static_cast<int>(notes.size()));
    Walk w;
    Parcours p;
    p.notes = [&notes] { return notes; };
    p.pas = [&](const EntryFields& e) {
        const CardboardAdvance a = avance_carton(e.step, compteur_Y, bornes, AvanceSuspendue);
        w.advances.push_back(a.texte);
        if (a.deplacer) w.moves.push_back(static_cast<int>(e.step));
        compteur_Y += static_cast<std::int32_t>(a.delta);
    };
    p.visite = [&](int j, const EntryFields& e) {
        if (!bornes.contains(e.step)) return false;
        w.holes.push_back({static_cast<int>(e.step), j});
        AvanceSuspendue = false;
        return true;
    };
    parcours(list.entries(), pistes, p);
    w.compteur_Y = compteur_Y;
    return w;
}

const std::vector<std::string> kThree = {"60", "62", "64"};

} // namespace

TEST(EntryFields, ByPosition) {
    const EntryFields note = read_entry("0000074 00060 NOTE 0000107");
    EXPECT_EQ(note.step, 74);
    EXPECT_EQ(note.note, 60);
    EXPECT_EQ(note.kind, EntryKind::Note);
    EXPECT_EQ(note.end, " 0000107");

    const EntryFields off = read_entry("0000107 00060 NTOF ");
    EXPECT_EQ(off.kind, EntryKind::Ntof);
    EXPECT_EQ(off.end, " ");
    const EntryFields stop = read_entry("0000103 ##### PASY");
    EXPECT_EQ(stop.step, 103);
    EXPECT_EQ(stop.note, 0);
    EXPECT_EQ(stop.kind, EntryKind::Pasy);
    EXPECT_EQ(stop.end, "");

    const score::PunchList list({"0000103 ##### PASY"});
    const EntryFields past = read_entry(list.entries(), 1);
    EXPECT_EQ(past.step, 0);
    EXPECT_EQ(past.kind, EntryKind::Other);
    EXPECT_EQ(read_entry(list.entries(), 0).step, 103);
}

TEST(StepEvents, LookAheadCoversTheStepAndSaysWhereToGoOn) {
    // Two notes start at 10 (entries 0, 1), stops at 13 (2), the ends at 15 (3, 4).
    const score::PunchList list = book({{10, "00060", 15}, {10, "00062", 15}}, 3);
    ASSERT_EQ(list.size(), 5u);
    TrackStates t;
    reset_tracks(t, 3);
    EXPECT_EQ(evenements_du_pas(list.entries(), 0, kThree, t), 2u);
    EXPECT_EQ(t[1], (Track{TrackState::Tenue, " 0000015"}));
    EXPECT_EQ(t[2], (Track{TrackState::Tenue, " 0000015"}));
    EXPECT_EQ(t[3].etat, TrackState::Libre);
    EXPECT_EQ(evenements_du_pas(list.entries(), 3, kThree, t), 5u);
    EXPECT_EQ(t[1], (Track{TrackState::Derniere, ""}));
    EXPECT_EQ(t[2], (Track{TrackState::Derniere, ""}));

    // A last group at step 0 takes in the empty entry past the end too.
    const score::PunchList zero = book({{0, "00064", 0}}, 3);
    reset_tracks(t, 3);
    EXPECT_EQ(evenements_du_pas(zero.entries(), 0, kThree, t), 3u);
    EXPECT_EQ(t[3].etat, TrackState::Derniere);
}

TEST(StepEvents, TrackChanges) {
    struct Case {
        const char* name;
        Track before;
        std::vector<std::string> entries; // of one step
        Track after;
    };
    const Case cases[] = {
        {"note on a free track",
         {TrackState::Libre, ""},
         {"0000010 00060 NOTE 0000020"},
         {TrackState::Tenue, " 0000020"}},
        {"later end wins",
         {TrackState::Tenue, " 0000030"},
         {"0000010 00060 NOTE 0000020"},
         {TrackState::Tenue, " 0000030"}},
        {"later end replaces",
         {TrackState::Tenue, " 0000015"},
         {"0000010 00060 NOTE 0000020"},
         {TrackState::Tenue, " 0000020"}},
        {"off at its end",
         {TrackState::Tenue, " 0000010"},
         {"0000010 00060 NTOF "},
         {TrackState::Derniere, ""}},
        {"off of an overlapped note",
         {TrackState::Tenue, " 0000030"},
         {"0000010 00060 NTOF "},
         {TrackState::Tenue, " 0000030"}},
        {"off on a free track",
         {TrackState::Libre, ""},
         {"0000010 00060 NTOF "},
         {TrackState::Libre, ""}},
        {"note again on the last hole",
         {TrackState::Derniere, ""},
         {"0000010 00060 NOTE 0000012"},
         {TrackState::Tenue, " 0000012"}},
        {"single hole",
         {TrackState::Libre, ""},
         {"0000010 00060 NOTE 0000010", "0000010 00060 NTOF "},
         {TrackState::Derniere, ""}},
        {"other note",
         {TrackState::Libre, ""},
         {"0000010 00061 NOTE 0000020"},
         {TrackState::Libre, ""}},
        {"stop entry",
         {TrackState::Tenue, " 0000020"},
         {"0000010 ##### PASY"},
         {TrackState::Tenue, " 0000020"}},
    };
    for (const Case& c : cases) {
        TrackStates t;
        t[1] = c.before;
        const score::PunchList list(c.entries);
        evenements_du_pas(list.entries(), 0, {" 60"}, t);
        EXPECT_EQ(t[1], c.after) << c.name;
    }
}

TEST(StepEvents, NotesComparedAsNumbersOnEveryTrackOfThatNote) {
    TrackStates t;
    reset_tracks(t, 4);
    const score::PunchList list({"0000010 00060 NOTE 0000020"});
    evenements_du_pas(list.entries(), 0, {"60", "62", "60.0", "0060"}, t);
    EXPECT_EQ(t[1].etat, TrackState::Tenue);
    EXPECT_EQ(t[2].etat, TrackState::Libre);
    EXPECT_EQ(t[3].etat, TrackState::Tenue);
    EXPECT_EQ(t[4].etat, TrackState::Tenue);
}

TEST(PunchPass, OrderDirectionAndLastHole) {
    TrackStates t;
    reset_tracks(t, 5);
    t[2].etat = TrackState::Tenue;
    t[4].etat = TrackState::Derniere;
    t[5] = {TrackState::Ndef, ""};
    EXPECT_EQ(passe_de_perforation(t, 5, ScanDirection::Ascending), (std::vector<int>{2, 4}));
    EXPECT_EQ(passe_de_perforation(t, 5, ScanDirection::Descending), (std::vector<int>{4, 2}));
    EXPECT_EQ(passe_de_perforation(t, 3, ScanDirection::Descending), (std::vector<int>{2}));
    fin_de_visite(t, 2);
    fin_de_visite(t, 4);
    EXPECT_EQ(t[2].etat, TrackState::Tenue);
    EXPECT_EQ(t[4], (Track{TrackState::Libre, ""}));

    using D = ScanDirection;
    EXPECT_EQ(sens_apres_passe(D::Ascending, EntryKind::Pasy, false), D::Ascending);
    EXPECT_EQ(sens_apres_passe(D::Ascending, EntryKind::Pasy, true), D::Descending);
    EXPECT_EQ(sens_apres_passe(D::Descending, EntryKind::Note, false), D::Ascending);
    EXPECT_EQ(sens_apres_passe(D::Ascending, EntryKind::Ntof, false), D::Descending);
}

TEST(CardboardAdvance, DeltaTextAndWhetherItMoves) {
    const StepBounds b{10, 20, 30};
    struct Case {
        double step;
        std::int32_t y;
        bool suspended;
        const char* text;
        bool moves;
    };
    const Case cases[] = {
        {2, 2, false, " 0", false},
        {10, 2, false, " 8", true},
        {20, 10, false, " 10", true},
        {21, 20, false, " 1", false},
        {12, 15, false, "-3", true},
        // Right after a restore: the advance to the restored step (the start) is only counted,
        // one beyond it moves from there.
        {10, 2, true, " 8", false},
        {15, 10, true, " 5", true},
        {21, 10, true, " 11", false},
    };
    for (const Case& c : cases) {
        const CardboardAdvance a = avance_carton(c.step, c.y, b, c.suspended);
        EXPECT_EQ(a.texte, c.text) << c.step;
        EXPECT_EQ(a.delta, static_cast<long long>(c.step) - c.y);
        EXPECT_EQ(a.deplacer, c.moves) << c.step;
    }
}

TEST(RunWalk, BackAndForthWithinTheBounds) {
    // p = 3. 60: slot 2..12 (a stop at 9); 62: a single hole at 5; 64: slot 5..6.
    const score::PunchList list = book({{2, "00060", 12}, {5, "00062", 5}, {5, "00064", 6}}, 3);
    ASSERT_EQ(list.entries()[5], "0000009 ##### PASY");
    struct Case {
        const char* name;
        StepBounds bornes;
        bool suspended;
        std::vector<Hole> holes;
        std::vector<int> moves;
    };
    const Case cases[] = {
        {"whole piece",
         {0, 12, 12},
         false,
         {{2, 1}, {5, 3}, {5, 2}, {5, 1}, {6, 1}, {6, 3}, {9, 1}, {12, 1}},
         {2, 5, 6, 9, 12}},
        // Outside the bounds the states still change and the direction still turns at note
        // steps; the held note is punched from the first step inside.
        {"cut at both ends",
         {5, 9, 12},
         false,
         {{5, 3}, {5, 2}, {5, 1}, {6, 1}, {6, 3}, {9, 1}},
         {5, 6, 9}},
        {"start while held", {6, 12, 12}, false, {{6, 1}, {6, 3}, {9, 1}, {12, 1}}, {6, 9, 12}},
        // After a restore the first advance inside the bounds is only counted: the cardboard
        // already stands there; the first hole ends that.
        {"resumed",
         {5, 12, 12},
         true,
         {{5, 3}, {5, 2}, {5, 1}, {6, 1}, {6, 3}, {9, 1}, {12, 1}},
         {6, 9, 12}},
    };
    for (const Case& c : cases) {
        const Walk w = walk(list, kThree, c.bornes, 2, c.suspended);
        EXPECT_EQ(w.holes, c.holes) << c.name;
        EXPECT_EQ(w.moves, c.moves) << c.name;
        EXPECT_EQ(w.compteur_Y, 12) << c.name;
    }
    EXPECT_EQ(walk(list, kThree, {0, 12, 12}, 2).advances,
              (std::vector<std::string>{" 0", " 3", " 1", " 3", " 3"}));
    // Resumed at a step without a hole (a context saved before the first advance, the
    // cardboard on P / 2): the first advance moves from there.
    const Walk before = walk(book({{5, "00062", 5}}, 3), kThree, {2, 5, 5}, 2, true);
    EXPECT_EQ(before.holes, (std::vector<Hole>{{5, 2}}));
    EXPECT_EQ(before.moves, (std::vector<int>{5}));
}

TEST(RunWalk, OverlappingNotesOfOnePitchAndANoteOnTwoTracks) {
    // 60 from 2 to 10 and again from 4 to 6: the track stays held to 10, the end at 6 is that of
    // the overlapped note. Track 1 and track 3 both carry 60.
    const score::PunchList list = book({{2, "00060", 10}, {4, "00060", 6}}, 3);
    TrackStates t;
    reset_tracks(t, 3);
    const Walk w = walk(list, {"60", "62", "60"}, {0, 10, 10}, 2, false, &t);
    const std::vector<Hole> expected = {{2, 1}, {2, 3}, {4, 3}, {4, 1},  {6, 1},
                                        {6, 3}, {9, 3}, {9, 1}, {10, 1}, {10, 3}};
    EXPECT_EQ(w.holes, expected);
    EXPECT_EQ(t[1], (Track{TrackState::Libre, ""}));
    EXPECT_EQ(t[3], (Track{TrackState::Libre, ""}));
}

TEST(RunWalk, APassAtAStopWithoutAHoleKeepsItsDirection) {
    struct Case {
        const char* name;
        std::vector<Slot> slots; // p = 3
        StepBounds bornes;
        std::vector<Hole> holes;
    };
    const Case cases[] = {
        // 60: slot 0..9 with a stop at 3; 62 starts at 6, 64 at 7. Ascending at 0 (outside),
        // descending at the stop (outside, no hole: no turn), so the note step at 6 goes down,
        // 7 up, 9 down.
        {"stop outside the bounds",
         {{0, "00060", 9}, {6, "00062", 9}, {7, "00064", 9}},
         {5, 9, 9},
         {{6, 2}, {6, 1}, {7, 1}, {7, 2}, {7, 3}, {9, 3}, {9, 2}, {9, 1}}},
        // The stop at 5 is that of 61, which no track plays: its pass visits nothing. The holes
        // of the note step at 2 (ascending) must not count for it: 8 goes down.
        {"empty pass after a step with holes",
         {{2, "00062", 2}, {2, "00064", 2}, {2, "00061", 8}, {8, "00060", 8}, {8, "00064", 8}},
         {0, 8, 8},
         {{2, 2}, {2, 3}, {8, 3}, {8, 1}}},
    };
    ASSERT_EQ(book(cases[0].slots, 3).entries()[1], "0000003 ##### PASY");
    ASSERT_EQ(book(cases[1].slots, 3).entries()[5], "0000005 ##### PASY");
    for (const Case& c : cases)
        EXPECT_EQ(walk(book(c.slots, 3), kThree, c.bornes, 2).holes, c.holes) << c.name;
}

// The walk one action at a time: the actions come in the order of parcours's callbacks, and a
// copy of the walk taken before any action, with the tracks, walks on from there exactly as
// the walk itself went on (a streamed run goes back to the first command not done).
TEST(Marche, ACopyTakenBeforeAnyActionWalksOnTheSame) {
    const score::PunchList list = book({{2, "00060", 12}, {5, "00062", 5}, {5, "00064", 6}}, 3);
    const std::vector<std::string> notes = kThree;
    const auto names = [&] { return notes; };
    const auto text = [](const Action& a) {
        return std::to_string(static_cast<int>(a.kind)) + ":" + std::to_string(a.k) + ":" +
               std::to_string(a.j) + ":" + std::to_string(static_cast<long>(a.e.step));
    };
    // Every visit makes a hole except those at step 9 (the pass keeps its direction there).
    const auto walk_on = [&](Marche m, TrackStates t, std::vector<std::string>& out) {
        for (;;) {
            const Action a = m.suivante(list.entries(), names, t);
            out.push_back(text(a));
            if (a.kind == Action::Kind::Visite) m.visite_faite(a.e.step != 9);
            if (a.kind == Action::Kind::Fin) return t;
        }
    };
    TrackStates start;
    reset_tracks(start, 3);
    std::vector<std::string> whole;
    const TrackStates end = walk_on(Marche{}, start, whole);
    ASSERT_GT(whole.size(), 20u);

    // parcours gives the same visits, in the same order.
    std::vector<std::string> visits;
    for (const std::string& s : whole)
        if (s.rfind(std::to_string(static_cast<int>(Action::Kind::Visite)) + ":", 0) == 0)
            visits.push_back(s);
    std::vector<std::string> seen;
    TrackStates t = start;
    Parcours p;
    p.notes = names;
    p.visite = [&](int j, const EntryFields& e) {
        Action a;
        a.kind = Action::Kind::Visite;
        a.j = j;
        a.e = e;
        seen.push_back(text(a));
        return e.step != 9;
    };
    parcours(list.entries(), t, p);
    EXPECT_EQ(seen, visits);
    EXPECT_EQ(t.first(3), end.first(3));

    Marche m;
    TrackStates tracks = start;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        std::vector<std::string> rest;
        const TrackStates after = walk_on(m, tracks, rest);
        EXPECT_EQ(rest, std::vector<std::string>(whole.begin() + static_cast<long>(i), whole.end()))
            << "from action " << i;
        EXPECT_EQ(after.first(3), end.first(3)) << "from action " << i;
        const Action a = m.suivante(list.entries(), names, tracks);
        if (a.kind == Action::Kind::Visite) m.visite_faite(a.e.step != 9);
    }
}
