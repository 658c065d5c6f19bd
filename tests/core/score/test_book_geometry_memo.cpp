// The picture of a book edited, made from the picture before (the walk taken up again where the
// plan first changed and joined to the old one past the last change) against the whole walk of
// the edited plan: equal in every element, for a table of edits and for random edits one after
// another, on an instrument with bridges and the finger, with a track outside the scale.

#include "score/book_edit.h"
#include "score/book_geometry.h"

#include "../support/part_tunes.h"
#include "app/numbers.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace grivo;
using namespace grivo::score;

namespace {

// The instrument shared by the tests below. Planning and editing use s and r, while the picture
// uses bs, whose scale differs on one track. r is built from s by its initialiser, so s must stay
// declared before it.
struct Livre {
    ConversionSettings s = test::bridged_settings();
    ReglesEdition r = regles_edition(s, '.');
    BookSettings bs;

    Livre() {
        // A plan of no notes is enough here, since it is wanted for its step length and step
        // duration. Taking both from the conversion keeps the picture on the same step as the
        // plans it will draw.
        const ConversionResult plan = plan_of({});
        bs.pas_perfo_mm = plan.pas_perfo_mm;
        bs.duree_pas_ms = plan.duree_pas_ms;
        bs.Poincon = val(s.Poincon);
        bs.Text11 = 0.21;
        bs.PontY = val(s.PontY);
        // j counts from 0, so j == 2 is track 3. Note and Position get one entry per track and
        // must stay the same length.
        for (std::size_t j = 0; j < r.pistes.size(); ++j) {
            // The pitch of track 3 is not in the picture's scale: its notes are outside it.
            bs.Note.push_back(j == 2 ? std::string("0") : s.Note[j]);
            bs.Position.push_back(std::to_string(10 * (j + 1)));
        }
    }
    ConversionResult plan_of(const std::vector<BookNote>& notes) const {
        ConversionInput in;
        in.settings = s;
        return plan_des_notes(in, notes);
    }
    // Tracks that play a note, 1..n.
    std::vector<int> pistes() const {
        std::vector<int> out;
        // A negative entry marks a track that plays no note. The numbers returned start at 1, as
        // nouvelle_note and ajouter are given them, so index 0 comes out as 1.
        for (std::size_t j = 0; j < r.pistes.size(); ++j)
            if (r.pistes[j] >= 0) out.push_back(static_cast<int>(j) + 1);
        return out;
    }
};

// A book of `count` notes of random tracks and lengths, many held across others.
std::vector<BookNote> livre_au_hasard(const Livre& l, std::size_t count, std::mt19937& rng) {
    const std::vector<int> pistes = l.pistes();
    std::uniform_int_distribution<std::size_t> piste(0, pistes.size() - 1);
    // Starts advance by 0 to 6 steps while a note's end lies 3 to 43 steps after its start, so
    // notes overlap often. With pas at 10, a gap of 4 and a length of 20, the note runs from 14 to
    // 37.
    std::uniform_int_distribution<long> ecart(0, 6), longueur(0, 40);
    std::vector<BookNote> notes;
    long pas = 10;
    while (notes.size() < count) {
        // pas never decreases, so the notes come out in order of their start, and the tests can
        // take index 0 and the last index as the two ends of the book. A gap of 0 gives two notes
        // the same start.
        pas += ecart(rng);
        BookNote n = nouvelle_note(pistes[piste(rng)], pas, pas + 3 + longueur(rng), l.r);
        notes.push_back(n);
    }
    return notes;
}

// An edit the book view makes, by its name, on the notes given.
using Edit = std::function<Edition(const std::vector<BookNote>&)>;

void expect_same_picture(const BookGeometry& kept, const BookGeometry& whole,
                         const std::string& what) {
    // A fatal failure here leaves this helper but not the test that called it; a caller that must
    // stop has to check HasFatalFailure itself.
    ASSERT_TRUE(whole.ok()) << what << ": " << whole.refus;
    // The lists are compared one by one before the whole, so that a failure names the part of the
    // picture that differs.
    EXPECT_EQ(kept.punches, whole.punches) << what;
    EXPECT_EQ(kept.punches_by_track, whole.punches_by_track) << what;
    EXPECT_EQ(kept.openings, whole.openings) << what;
    EXPECT_EQ(kept.bridges, whole.bridges) << what;
    EXPECT_EQ(kept.hors_gamme, whole.hors_gamme) << what;
    EXPECT_TRUE(kept == whole) << what; // and every other element
}

} // namespace

TEST(BookGeometryMemo, EachEditGivesThePictureOfTheWholeWalk) {
    const Livre l;
    // The seed is fixed, but the standard leaves the distributions' algorithm to each library, so
    // the book may differ from one platform to another. The assertions below check that it still
    // has what the cases need.
    std::mt19937 rng(28);
    const std::vector<BookNote> livre = livre_au_hasard(l, 1200, rng);
    const ConversionResult base = l.plan_of(livre);
    ASSERT_GT(base.punch_list.size(), 2000u);
    const BookGeometry whole = book_geometry(base.punch_list, l.bs);
    // Without bridges and notes outside the scale, comparing those two lists would prove nothing.
    ASSERT_FALSE(whole.bridges.empty());
    ASSERT_FALSE(whole.hors_gamme.empty());
    const std::size_t n = livre.size();
    const Passage passage = copier(livre, {100, 101, 102, 103, 104, 105});
    // The end of the note that starts last, not necessarily the farthest end: an earlier note may
    // reach up to 40 steps beyond it (43 against 3 after the same start). Pasting at fin + 50
    // clears that too.
    const long fin = dernier_pas(livre.back());
    const auto& r = l.r;
    struct Case {
        const char* what;
        Edit edit;
    };
    // The lambdas hold n, passage, fin and r by reference, so these must outlive the table. In
    // deplacer the first number shifts by steps and the second by tracks.
    const std::vector<Case> cases = {
        {"the first note moved later", [&](auto& v) { return deplacer(v, {0}, 1, 0, r); }},
        {"a note in the middle moved", [&](auto& v) { return deplacer(v, {n / 2}, 1, 0, r); }},
        {"a note in the middle moved earlier",
         [&](auto& v) { return deplacer(v, {n / 2}, -2, 0, r); }},
        {"a note moved to another track", [&](auto& v) { return deplacer(v, {n / 3}, 0, 1, r); }},
        {"the last note moved later", [&](auto& v) { return deplacer(v, {n - 1}, 5, 0, r); }},
        {"a long note made longer", [&](auto& v) { return changer_fin(v, {n / 4}, 30, r); }},
        {"a note's start moved", [&](auto& v) { return changer_debut(v, {n / 4}, -1, r); }},
        {"a note deleted", [&](auto& v) { return supprimer(v, {n / 2}); }},
        {"the first and the last notes deleted",
         [&](auto& v) {
             return supprimer(v, {0, n - 1});
         }},
        {"a note added on a track outside the picture's scale",
         [&](auto& v) { return ajouter(v, 3, 500, 520, r); }},
        {"a passage pasted in the middle", [&](auto& v) { return coller(v, passage, fin / 2, r); }},
        {"a passage pasted past the end", [&](auto& v) { return coller(v, passage, fin + 50, r); }},
        {"time inserted", [&](auto& v) { return inserer_temps(v, {}, fin / 3, 10, r); }},
        {"time removed", [&](auto& v) { return retirer_temps(v, {}, fin / 3, 10, r); }},
        {"a note split",
         [&](auto& v) { return scinder(v, {n / 4}, premier_pas(v[n / 4]) + 2, r); }},
    };
    for (const Case& c : cases) {
        // A new memo for each case, filled from the unedited book on the next line, so no case
        // depends on what an earlier one left behind.
        BookGeometryMemo memo;
        ASSERT_TRUE(book_geometry(base.punch_list, l.bs, memo).ok());
        const Edition e = c.edit(livre);
        ASSERT_TRUE(e.ok()) << c.what << ": " << e.refus;
        // The edit is applied to a copy, because livre must stay the base book for the undo and
        // for the following cases.
        std::vector<BookNote> notes = livre;
        appliquer(notes, e.m);
        const ConversionResult edited = l.plan_of(notes);
        expect_same_picture(book_geometry(edited.punch_list, l.bs, memo),
                            book_geometry(edited.punch_list, l.bs), c.what);
        // The undo, from the memo of the edited book.
        expect_same_picture(book_geometry(base.punch_list, l.bs, memo),
                            book_geometry(base.punch_list, l.bs), std::string(c.what) + ", undone");
    }
}

TEST(BookGeometryMemo, RandomEditsOneAfterAnother) {
    const Livre l;
    // A new seed at each run widens what is tried. To replay a failure, put the printed number
    // here, with the same compiler and library, since both affect the draws.
    const unsigned seed = std::random_device{}();
    std::printf("seed %u\n", seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::vector<BookNote> notes = livre_au_hasard(l, 800, rng);
    // One memo serves the whole loop: each picture starts from the one before, so an error left in
    // it can show up several edits later.
    BookGeometryMemo memo;
    ASSERT_TRUE(book_geometry(l.plan_of(notes).punch_list, l.bs, memo).ok());
    const std::vector<int> pistes = l.pistes();
    for (int i = 0; i < 40; ++i) {
        const std::size_t n = notes.size();
        // Rebuilt at each turn because edits change the number of notes. n - 1 needs at least one
        // note, which 800 notes and 40 turns leave.
        std::uniform_int_distribution<std::size_t> une(0, n - 1);
        std::uniform_int_distribution<long> pas(-3, 3);
        const long fin = dernier_pas(notes.back());
        const std::size_t a = une(rng);
        Edition e;
        std::string what;
        switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
        case 0:
            what = "moved";
            // The division truncates towards zero, so draws of -3 to 3 shift the track by -1, 0 or
            // 1; -3 gives -1 and -1 gives 0.
            e = deplacer(notes, {a}, pas(rng), static_cast<int>(pas(rng) / 2), l.r);
            break;
        case 1:
            what = "deleted";
            e = supprimer(notes, {a});
            break;
        case 2: {
            what = "added";
            const long at = std::uniform_int_distribution<long>(10, fin)(rng);
            // The end falls 3 to 9 steps after the start: at 100, a draw of -3 gives 103 and a
            // draw of 3 gives 109.
            e = ajouter(notes, pistes[une(rng) % pistes.size()], at, at + 3 + pas(rng) + 3, l.r);
            break;
        }
        case 3:
            what = "lengthened";
            // The draw plus 4 is between 1 and 7, so the end is always asked to move later.
            e = changer_fin(notes, {a}, pas(rng) + 4, l.r);
            break;
        case 4: {
            what = "pasted";
            // Up to six notes in a row, cut short at the end of the book: with 800 notes and a =
            // 797, notes 797 to 799 are copied.
            const std::size_t b = std::min(a + 5, n - 1);
            std::vector<std::size_t> sel;
            for (std::size_t k = a; k <= b; ++k)
                sel.push_back(k);
            e = coller(notes, copier(notes, sel),
                       std::uniform_int_distribution<long>(10, fin + 20)(rng), l.r);
            break;
        }
        default:
            what = "time inserted";
            e = inserer_temps(notes, {}, std::uniform_int_distribution<long>(10, fin)(rng),
                              std::uniform_int_distribution<long>(1, 12)(rng), l.r);
            break;
        }
        // Neither the notes nor the memo has been touched at this point, so the two still match
        // for the next turn.
        if (!e.ok()) continue; // an edit refused changes nothing
        appliquer(notes, e.m);
        const ConversionResult edited = l.plan_of(notes);
        expect_same_picture(book_geometry(edited.punch_list, l.bs, memo),
                            book_geometry(edited.punch_list, l.bs),
                            "edit " + std::to_string(i) + ": " + what);
        // Stops at the first fatal failure in the helper, before later edits bury it under more
        // messages.
        if (HasFatalFailure()) return;
    }
}

TEST(BookGeometryMemo, OtherSettingsWalkTheWholeBook) {
    const Livre l;
    std::mt19937 rng(7);
    const PunchList plan = l.plan_of(livre_au_hasard(l, 600, rng)).punch_list;
    BookGeometryMemo memo;
    ASSERT_TRUE(book_geometry(plan, l.bs, memo).ok());
    BookSettings autres = l.bs;
    // The punch list stays the same in this test, so the settings alone tell the memo that its
    // picture no longer applies.
    autres.Note[2] = l.s.Note[2]; // the track outside the scale plays again
    expect_same_picture(book_geometry(plan, autres, memo), book_geometry(plan, autres),
                        "the scale changed");
    // The memo now holds the picture with the changed scale, so this second check differs from it
    // by the punch alone.
    autres.Poincon = 2 * autres.Poincon;
    expect_same_picture(book_geometry(plan, autres, memo), book_geometry(plan, autres),
                        "the punch changed");
}
