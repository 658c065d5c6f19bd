// Editing the book's notes: each edit on a small book against notes worked out by hand, with
// the notes selected after it; its undo gives the book back exactly, and done again the same
// notes; every edited book re-plans through its book file to the plan of its notes. A drag's
// moves join into one change. The beat of Shift+arrows from the tune's tempo.
//
// The default instrument: a 3-step punch whose first punch is 2 steps after the note's start
// (h = 2), no bridges; track 6 plays 60, track 7 62, track 8 64.

#include "score/book_edit.h"

#include "../support/part_tunes.h"
#include "../support/temp_folder.h"
#include "config/note_names.h"
#include "score/book_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <tuple>

using namespace grivo;
using namespace grivo::score;

namespace {

using Sel = std::vector<std::size_t>;
// A note as the book maker sees it: its pitch, its first and its last punch step.
using Vue = std::tuple<int, long, long>;

std::vector<Vue> vues(const std::vector<BookNote>& notes) {
    std::vector<Vue> out;
    for (const BookNote& n : notes)
        out.emplace_back(n.note, premier_pas(n), dernier_pas(n));
    return out;
}

BookNote note(int pitch, long first, long last, const ReglesEdition& r) {
    BookNote n;
    n.part = {1, 1};
    n.velocity = 90;
    changer_note(n, pitch);
    return aux_pas(n, first, last, r);
}

// The plan of `notes`, and that of their book file read back and converted with no choice.
std::pair<std::string, std::string> plans(const std::vector<BookNote>& notes,
                                          const ConversionSettings& s, TempFolder& folder) {
    ConversionInput in;
    in.settings = s;
    const ConversionResult plan = plan_des_notes(in, notes);
    config::NoteNames names{};
    const LivreMidi file = fichier_midi_du_livre(notes, s, '.', names, "essai");
    if (!file.ok()) return {test::plan_text(plan), file.refus};
    const test::ReadTune back = test::read_tune(file.octets, folder.file("livre.mid"));
    return {test::plan_text(plan), test::plan_text(test::convert(back, s))};
}

} // namespace

TEST(BookEdit, EachEditAndItsUndoOnASmallBook) {
    const ConversionSettings s = test::plain_settings();
    const ReglesEdition r = regles_edition(s, '.');
    ASSERT_EQ(r.g.h, 2);
    ASSERT_EQ(r.pistes[5], 60);
    // A slot, a single hole, a slot of the first one's pitch.
    const std::vector<BookNote> livre = {note(60, 10, 20, r), note(62, 30, 30, r),
                                         note(60, 40, 50, r)};
    const Passage deux = copier(livre, {0, 1});
    struct Case {
        const char* what;
        std::function<Edition(const std::vector<BookNote>&)> edit;
        std::vector<Vue> apres; // empty: refused
        Sel selection;
        std::string refus = {};
    };
    const std::string avant_debut =
        "Modification impossible : une note commencerait avant le début du carton";
    const std::string trop_courte =
        "Modification impossible : une note serait plus courte qu'un coup de poinçon";
    const Case cases[] = {
        {"a note added on track 8",
         [&](auto& n) { return ajouter(n, 8, 5, 7, r); },
         {{60, 10, 20}, {62, 30, 30}, {60, 40, 50}, {64, 5, 7}},
         {3}},
        {"a note added where no track is",
         [&](auto& n) { return ajouter(n, 64, 5, 7, r); },
         {},
         {},
         "Modification impossible : une note n'est sur aucune piste"},
        {"the single hole deleted",
         [&](auto& n) { return supprimer(n, {1}); },
         {{60, 10, 20}, {60, 40, 50}},
         {}},
        {"nothing selected",
         [&](auto& n) { return supprimer(n, {}); },
         {},
         {},
         "Aucune note sélectionnée"},
        {"two notes three steps later",
         [&](auto& n) {
             return deplacer(n, {0, 2}, 3, 0, r);
         },
         {{60, 13, 23}, {62, 30, 30}, {60, 43, 53}},
         {0, 2}},
        {"the hole one track up and one step earlier",
         [&](auto& n) { return deplacer(n, {1}, -1, 1, r); },
         {{60, 10, 20}, {64, 29, 29}, {60, 40, 50}},
         {1}},
        {"the hole one track down takes track 6's pitch",
         [&](auto& n) { return deplacer(n, {1}, 0, -1, r); },
         {{60, 10, 20}, {60, 30, 30}, {60, 40, 50}},
         {1}},
        {"a move before the start of the book",
         [&](auto& n) {
             return deplacer(n, {0, 1}, -9, 0, r);
         },
         {},
         {},
         avant_debut},
        {"a move past the last track",
         [&](auto& n) { return deplacer(n, {1}, 0, 40, r); },
         {},
         {},
         "Modification impossible : une note sortirait des pistes de l'instrument"},
        {"a start two steps earlier",
         [&](auto& n) { return changer_debut(n, {0}, -2, r); },
         {{60, 8, 20}, {62, 30, 30}, {60, 40, 50}},
         {0}},
        {"an end five steps later",
         [&](auto& n) { return changer_fin(n, {0}, 5, r); },
         {{60, 10, 25}, {62, 30, 30}, {60, 40, 50}},
         {0}},
        {"an end before its start",
         [&](auto& n) { return changer_fin(n, {2}, -11, r); },
         {},
         {},
         trop_courte},
        {"a slot cut at step 15, the hole beside it left",
         [&](auto& n) {
             return scinder(n, {0, 1}, 15, r);
         },
         {{60, 10, 14}, {60, 15, 20}, {62, 30, 30}, {60, 40, 50}},
         {0, 1, 2}},
        {"a cut at its first step cuts nothing",
         [&](auto& n) { return scinder(n, {0}, 10, r); },
         {},
         {},
         "Aucune note sélectionnée ne passe par ce pas"},
        {"the two notes of track 6 joined",
         [&](auto& n) {
             return joindre(n, {0, 2}, r);
         },
         {{60, 10, 50}, {62, 30, 30}},
         {0}},
        {"notes of two tracks are not joined",
         [&](auto& n) {
             return joindre(n, {0, 1}, r);
         },
         {},
         {},
         "Sélectionner au moins deux notes d'une même piste"},
        {"two notes pasted at step 100",
         [&](auto& n) { return coller(n, deux, 100, r); },
         {{60, 10, 20}, {62, 30, 30}, {60, 40, 50}, {60, 100, 110}, {62, 120, 120}},
         {3, 4}},
        {"nothing to paste",
         [&](auto& n) { return coller(n, Passage{}, 100, r); },
         {},
         {},
         "Rien à coller : aucun passage copié"},
        {"five steps put at step 30",
         [&](auto& n) { return inserer_temps(n, {2}, 30, 5, r); },
         {{60, 10, 20}, {62, 35, 35}, {60, 45, 55}},
         {2}},
        {"five steps put inside the first slot lengthen it",
         [&](auto& n) { return inserer_temps(n, {}, 15, 5, r); },
         {{60, 10, 25}, {62, 35, 35}, {60, 45, 55}},
         {}},
        {"steps 25 to 34 taken out: the hole inside goes",
         [&](auto& n) {
             return retirer_temps(n, {1, 2}, 25, 10, r);
         },
         {{60, 10, 20}, {60, 30, 40}},
         {1}},
        {"steps 15 to 24 taken out: the slot across is shortened",
         [&](auto& n) { return retirer_temps(n, {0}, 15, 10, r); },
         {{60, 10, 14}, {62, 20, 20}, {60, 30, 40}},
         {0}},
        {"steps 45 to 47 taken out of the last slot",
         [&](auto& n) { return retirer_temps(n, {2}, 45, 3, r); },
         {{60, 10, 20}, {62, 30, 30}, {60, 40, 47}},
         {2}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BookNote> notes = livre;
        const Edition e = c.edit(notes);
        if (c.apres.empty()) {
            EXPECT_EQ(e.refus, c.refus);
            EXPECT_TRUE(e.m.vide());
            continue;
        }
        ASSERT_TRUE(e.ok()) << e.refus;
        appliquer(notes, e.m);
        EXPECT_EQ(vues(notes), c.apres);
        EXPECT_EQ(e.selection, c.selection);
        const auto [planned, read_back] = plans(notes, s, folder);
        EXPECT_EQ(read_back, planned) << "the book file of the edited book re-plans to its plan";
        defaire(notes, e.m);
        EXPECT_EQ(notes, livre) << "undone exactly";
        appliquer(notes, e.m);
        EXPECT_EQ(vues(notes), c.apres) << "done again";
    }
}

// With bridges and the finger of a mechanical key frame: the openings an edited note gets are
// those the planner gives a note of that length, and its book file finds them again.
TEST(BookEdit, EditedNotesWithBridgesAndAFingerReplanThroughTheirBookFile) {
    const ConversionSettings s = test::bridged_settings(); // PontY 2: a period of 5 steps
    const ReglesEdition r = regles_edition(s, '.');
    // The finger alone makes a note one step long (1.45 steps): a single hole is refused.
    EXPECT_EQ(refus_pas(30, 30, r),
              "Modification impossible : une note serait plus courte qu'un coup de poinçon");
    EXPECT_EQ(refus_pas(30, 31, r), "");
    const std::vector<BookNote> livre = {note(60, 12, 40, r), note(62, 30, 31, r)};
    TempFolder folder;
    std::vector<BookNote> notes = livre;
    for (const auto& edit : std::vector<std::function<Edition(const std::vector<BookNote>&)>>{
             [&](auto& n) { return deplacer(n, {0}, 3, 0, r); },    // onto the period
             [&](auto& n) { return changer_fin(n, {1}, 20, r); },   // long enough for bridges
             [&](auto& n) { return changer_debut(n, {0}, -1, r); }, // just before the period
             [&](auto& n) { return scinder(n, {0}, 25, r); },
             [&](auto& n) {
                 return coller(n, copier(n, {0, 1}), 103, r);
             },
             [&](auto& n) { return inserer_temps(n, {}, 20, 7, r); },
         }) {
        const Edition e = edit(notes);
        ASSERT_TRUE(e.ok()) << e.refus;
        appliquer(notes, e.m);
        const auto [planned, read_back] = plans(notes, s, folder);
        EXPECT_EQ(read_back, planned);
    }
    // A note edited to 31 steps (longer than the threshold of 4 punches) gets its bridges: single
    // holes on the period from its first step, then the last slot.
    std::vector<std::pair<long, long>> holes;
    span_holes(note(60, 12, 42, r).span, r.g, [&](double at, double end) {
        holes.emplace_back(pas_ecrit(at), pas_ecrit(end));
        return true;
    });
    EXPECT_EQ(holes, (std::vector<std::pair<long, long>>{
                         {12, 12}, {15, 15}, {20, 20}, {25, 25}, {30, 30}, {35, 35}, {40, 42}}));
}

// A drag: move after move on the same notes is one change, undone at once; a drag back where it
// started changes nothing.
TEST(BookEdit, TheMovesOfADragJoinIntoOneChange) {
    const ReglesEdition r = regles_edition(test::plain_settings(), '.');
    const std::vector<BookNote> livre = {note(60, 10, 20, r), note(62, 30, 30, r)};
    std::vector<BookNote> notes = livre;
    Edition drag = deplacer(notes, {0, 1}, 1, 0, r);
    appliquer(notes, drag.m);
    for (long step : {1, 1, -1}) {
        const Edition more = deplacer(notes, {0, 1}, step, 0, r);
        appliquer(notes, more.m);
        ASSERT_TRUE(fusionner(drag.m, more.m));
    }
    EXPECT_EQ(vues(notes), (std::vector<Vue>{{60, 12, 22}, {62, 32, 32}}));
    std::vector<BookNote> once = livre;
    appliquer(once, drag.m);
    EXPECT_EQ(once, notes);
    defaire(notes, drag.m);
    EXPECT_EQ(notes, livre);
    // Another note's move is another change.
    EXPECT_FALSE(fusionner(drag.m, deplacer(livre, {1}, 1, 0, r).m));
    EXPECT_FALSE(fusionner(drag.m, supprimer(livre, {0, 1}).m));
}

TEST(BookEdit, ABeatIsAQuarterNoteAtTheTunesTempoAndTenStepsInABookFile) {
    const double step_ms = 13.833333333333334; // the default instrument
    const auto contents = [](const std::string& listing) {
        std::istringstream in(listing);
        return contenu_du_listing(in, {});
    };
    const ListingContents tune = contents("TEMP 0000000 000000 0600000\r\n"
                                          "TEXT 0000000 000000 Valse\r\n"
                                          "TEMP 0005000 009600 0300000\r\n");
    EXPECT_FALSE(tune.livre);
    EXPECT_EQ(pas_d_un_temps(tune, 1000, step_ms), 43);      // 600 ms
    EXPECT_EQ(pas_d_un_temps(tune, 5000, step_ms), 22);      // 300 ms from 5 s on
    EXPECT_EQ(pas_d_un_temps(contents(""), 0, step_ms), 36); // the start tempo, 500 ms
    const ListingContents book =
        contents("TEXT 0000000 000000 Carton de Grivo pour l'instrument Orgue.set, vitesse 60 "
                 "mm/s, choix : aucun\r\nTEMP 0000000 000000 0500000\r\n");
    EXPECT_TRUE(book.livre);
    EXPECT_EQ(pas_d_un_temps(book, 0, step_ms), kPasParTempsDuLivre);
    // Only the first text event tells a book.
    EXPECT_FALSE(contents("TEXT 0000000 000000 Valse\r\nTEXT 0000000 000000 Carton de Grivo "
                          "pour l'instrument \r\n")
                     .livre);
}
