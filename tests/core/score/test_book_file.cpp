// The book as a MIDI file: the notes of a plan written, read back by the reader and converted
// with the same settings and no choice, give the same plan byte for byte, over every tune of the
// tests with and without choices and over books of hand-placed notes (the notes an editor or a
// scan reader makes); what the file holds; the books it refuses.
//
// The default instrument: 0.83 mm a punch step at 60 mm/s, 13.833 ms of music a step, a 3-step
// punch whose first punch is 2 steps after the note's start.

#include "score/book_file.h"

#include "../../../bench/largest_tune.h"
#include "../support/part_tunes.h"
#include "../support/smf_events.h"
#include "../support/temp_folder.h"
#include "config/set_file.h"
#include "score/arrangement.h"
#include "score/book_notes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

using namespace grivo;
using namespace grivo::score;

namespace {

namespace fs = std::filesystem;

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

config::NoteNames solfege() {
    config::NoteNames n{};
    config::build_note_names(n, true);
    return n;
}

ConversionSettings settings_of(const std::string& set_path) {
    const config::ParameterFileRead set = config::read_parameter_file(set_path);
    EXPECT_TRUE(set.ok) << set_path;
    std::map<std::string, std::string, std::less<>> given;
    for (const config::SetAssignment& a : set.set.assignments)
        given[a.field] = a.text;
    return conversion_settings_from([given](std::string_view name) {
        const auto f = given.find(name);
        return f != given.end() ? f->second : config::default_field_text(name);
    });
}

// A tune read, its notes and parts.
struct Read {
    test::ReadTune tune;
    ListingContents contents;
};
Read read(const std::string& bytes, const std::string& path) {
    Read r{test::read_tune(bytes, path), {}};
    std::istringstream listing(r.tune.listing);
    r.contents = contenu_du_listing(listing, r.tune.read.pistes);
    return r;
}

ConversionInput input(const Read& r, const ConversionSettings& s, const ConversionChoices& c) {
    ConversionInput in;
    in.settings = s;
    in.fichier_midi = "/m/Parties.mid";
    in.code_lecture = r.tune.read.code_lecture;
    in.pistes = r.tune.read.pistes;
    in.choix = c;
    return in;
}

// The book file of `notes`, read back and converted with no choice.
struct Back {
    LivreMidi file;
    Read read;
    ConversionResult plan;
};
Back write_and_read(const std::vector<BookNote>& notes, const ConversionSettings& s,
                    const std::string& path) {
    Back b;
    b.file = fichier_midi_du_livre(notes, s, '.', solfege(), "essai");
    if (!b.file.ok()) return b;
    b.read = read(b.file.octets, path);
    b.plan = test::convert(b.read.tune, s);
    return b;
}

// The tunes of the tests: the real ones (the demo's, and every MIDI file of tests/data), the
// tunes the tests and the benchmarks write, and the format 0 merge of each format 1 tune.
std::vector<std::pair<std::string, std::string>> corpus() {
    std::vector<std::pair<std::string, std::string>> tunes = {
        {"Demo.mid", read_bytes(GRIVO_SOURCE_DIR "/share/Demo.mid")},
        {"Parties.mid", test::part_tune()},
        {"largest.mid", bench::largest_tune()},
    };
    std::vector<fs::path> data;
    for (const auto& e : fs::recursive_directory_iterator(GRIVO_TEST_DATA))
        if (e.is_regular_file() && e.path().extension() == ".mid") data.push_back(e.path());
    std::sort(data.begin(), data.end());
    for (const fs::path& p : data)
        tunes.emplace_back(p.filename().string(), read_bytes(p.string()));
    const std::size_t n = tunes.size();
    for (std::size_t i = 0; i < n; ++i)
        if (test::smf_events(tunes[i].second).format == 1)
            tunes.emplace_back("format0-" + tunes[i].first, test::format0_merge(tunes[i].second));
    return tunes;
}

struct Choice {
    const char* name;
    std::function<ConversionChoices(const Read&, const ConversionSettings&)> make;
};
const Choice kChoices[] = {
    {"no choice", [](const Read&, const ConversionSettings&) { return ConversionChoices{}; }},
    {"transposition -3",
     [](const Read&, const ConversionSettings&) {
         ConversionChoices c;
         c.transposition = -3;
         return c;
     }},
    {"the first part alone",
     [](const Read& r, const ConversionSettings&) {
         ConversionChoices c;
         c.chosen = std::vector<TrackChannel>{r.contents.parts.front().part};
         return c;
     }},
    {"the automatic arrangement",
     [](const Read& r, const ConversionSettings& s) {
         Arrangement values;
         values.percussion = {{36, 2}};
         return arrangement_automatique(r.contents.notes, {}, values, contexte_arrangement(s));
     }},
};

// A note placed by hand on the punch steps, as an editor or a scan reader makes it: its pitch,
// where its openings begin and end and its length in whole steps.
BookNote placed(int note, double first, double last, double d) {
    BookNote n;
    changer_note(n, note);
    n.velocity = 90;
    n.span = {first, last, d};
    return n;
}

ConversionSettings spec_bridges() {
    // 0.83 mm a step, a 3-step punch, bridges every 5 steps from notes of 18 steps.
    ConversionSettings s = default_conversion_settings();
    s.PontY = "2";
    s.bridge_threshold = "6";
    return s;
}

std::string listing_lines(const std::string& listing, const std::string& code) {
    std::string out;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(code, 0) == 0) out += line.substr(0, line.size() - 1) + "\n";
    return out;
}

} // namespace

// The promise over the corpus: for every tune, choice and instrument, the book written from the
// plan's notes re-plans to the plan, byte for byte (entries, service message, time, length).
TEST(BookFile, EveryTuneOfTheTestsReplansToItsPlanWithEachChoice) {
    TempFolder folder;
    const std::pair<const char*, ConversionSettings> instruments[] = {
        {"the design defaults", test::plain_settings()},
        {"bridges, a finger and the scale check", test::bridged_settings()},
        {"Demo.set", settings_of(GRIVO_SOURCE_DIR "/share/Demo.set")},
    };
    int cases = 0, files = 0;
    for (const auto& [name, bytes] : corpus()) {
        ++files;
        const Read tune = read(bytes, folder.file(name));
        ASSERT_TRUE(tune.tune.read.ok()) << name;
        for (const auto& [instrument, s] : instruments)
            for (const Choice& choice : kChoices) {
                SCOPED_TRACE(name + ", " + instrument + ", " + choice.name);
                const ConversionInput in = input(tune, s, choice.make(tune, s));
                // The largest tune with bridges has too many entries: so has its book.
                const ConversionResult plan = conversion_des_notes(in, tune.contents);
                ASSERT_NE(plan.status, PlanStatus::Refused);
                const Back back =
                    write_and_read(notes_du_plan(in, tune.contents), s, folder.file("livre.mid"));
                ASSERT_TRUE(back.file.ok()) << back.file.refus;
                EXPECT_TRUE(back.read.tune.read.ok());
                EXPECT_EQ(back.plan.status, plan.status);
                EXPECT_EQ(test::plan_text(back.plan), test::plan_text(plan));
                ++cases;
            }
    }
    // Printed for the record: the corpus and the choices the promise was checked on.
    std::cout << "round trip: " << files << " files x " << std::size(kChoices) << " choices x "
              << std::size(instruments) << " instruments = " << cases << " cases\n";
    EXPECT_GE(files, 5);
}

// Notes placed by hand where a MIDI file's notes rarely fall: each written book re-plans to the
// plan of its notes.
TEST(BookFile, HandPlacedNotesReplanToTheirPlan) {
    TempFolder folder;
    struct Case {
        const char* what;
        ConversionSettings settings;
        std::vector<BookNote> notes;
    };
    const Case cases[] = {
        {"a single hole and a slot",
         test::plain_settings(),
         {placed(60, 74, 74, 0), placed(62, 74, 107, 36)}},
        {"bridges: the first step on the period, and just before it",
         spec_bridges(),
         {placed(60, 75, 110, 38), placed(62, 74.6, 109.6, 38), placed(64, 74.289, 107.289, 36)}},
        {"bridges, the last step on the period", spec_bridges(), {placed(60, 72, 100, 31)}},
        {"a finger of 1.45 steps, with bridges",
         test::bridged_settings(),
         {placed(60, 10, 11.4458, 0), placed(62, 10.3, 42.7458, 34)}},
        {"joined unisons: first, last and length from different notes",
         test::plain_settings(),
         {placed(60, 9.8, 22.3, 15)}},
        {"one pitch three deep, and twice the same note",
         test::plain_settings(),
         {placed(60, 10, 40, 33), placed(60, 12, 20, 11), placed(60, 15, 15, 0),
          placed(64, 50, 60, 13), placed(64, 50, 60, 13)}},
        {"notes no track plays, and notes at the start",
         test::bridged_settings(),
         {placed(61, 2, 3.4458, 0), placed(63, 2, 31.4458, 31), placed(60, 2, 3.4458, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConversionInput in;
        in.settings = c.settings;
        const ConversionResult plan = plan_des_notes(in, c.notes);
        ASSERT_EQ(plan.status, PlanStatus::Ok);
        const Back back = write_and_read(c.notes, c.settings, folder.file("livre.mid"));
        ASSERT_TRUE(back.file.ok()) << back.file.refus;
        EXPECT_EQ(test::plan_text(back.plan), test::plan_text(plan));
    }
}

// What the file holds: its tracks named after the scale, the text event, each note in the
// middle of its steps, overlapping notes of one pitch on channels of their own, the end of every
// track at the book's end.
TEST(BookFile, TracksOfTheScaleNotesInTheMiddleOfTheirStepsAndTheBooksEnd) {
    TempFolder folder;
    const std::vector<BookNote> notes = {placed(60, 74, 107, 36), placed(60, 90, 95, 8),
                                         placed(50, 200, 200, 0), placed(61, 10, 10, 2)};
    const LivreMidi file = fichier_midi_du_livre(
        notes, test::plain_settings(), '.', solfege(),
        description_du_livre("Orgue.set", test::plain_settings(), ConversionChoices{}));
    ASSERT_TRUE(file.ok()) << file.refus;
    const Read back = read(file.octets, folder.file("livre.mid"));
    EXPECT_EQ(listing_lines(back.tune.listing, "TEXT"),
              "TEXT 0000000 000000 Carton de Grivo pour l'instrument Orgue.set, vitesse 60 "
              "mm/s, choix : aucun\n");
    EXPECT_EQ(listing_lines(back.tune.listing, "TNAM"), "TNAM 0000000 000000 Ré 50 (piste 3)\n"
                                                        "TNAM 0000000 000000 Do 60 (piste 6)\n"
                                                        "TNAM 0000000 000000 Hors gamme\n");
    // Step 74 less the 2 steps before the first punch, at 13.833 ms a step: 996 ms; 36 whole steps
    // and a half: 505 ms. The note inside it on channel 2; a single hole lasts half a step (7 ms).
    EXPECT_EQ(listing_lines(back.tune.listing, "NOTE"),
              "NOTE 0002739 002746 00001 00050 00007 00090 D2\n"
              "NOTE 0001217 001335 00002 00060 00118 00090 C3\n"
              "NOTE 0000996 001501 00001 00060 00505 00090 C3\n"
              "NOTE 0000111 000146 00001 00061 00035 00090 C#3\n");
    // Every track ends at the book's end: step 200 at 13.833 ms, 2766 ms.
    const test::SmfFile smf = test::smf_events(file.octets);
    EXPECT_EQ(smf.format, 1);
    EXPECT_EQ(smf.division, 500);
    int ends = 0;
    for (const test::SmfEvent& e : smf.events)
        if (e.end_of_track()) {
            EXPECT_EQ(e.tick, 2766u) << "track " << e.track;
            ++ends;
        }
    EXPECT_EQ(ends, 4);
}

TEST(BookFile, ChoicesDescribedAsTheContextKeepsThem) {
    ConversionChoices c;
    c.transposition = 2;
    c.chosen = std::vector<TrackChannel>{{1, 1}, {2, 10}};
    c.arrangement.replier = true;
    c.arrangement.separer = true;
    ConversionSettings s = test::plain_settings();
    s.vitesse = "57.5";
    EXPECT_EQ(description_du_livre("", s, c),
              "Carton de Grivo pour l'instrument par défaut, vitesse 57.5 mm/s, choix : "
              "transposition=+2 pistes=1:1,2:10 replier=1 separer=1 pont_min_mm=1 "
              "largeur_touche_mm=2");
    EXPECT_EQ(description_du_livre("a\r\nb.set", s, {}).substr(0, 40),
              "Carton de Grivo pour l'instrument a  b.s");
}

// A pitch two tracks share cannot be told apart in the file; steps shorter than a millisecond
// of music cannot hold a note where its holes are; settings that give no plan give no file.
TEST(BookFile, RefusedWithTheReason) {
    ConversionSettings shared = test::plain_settings();
    shared.Note[8] = "60"; // track 9 plays 60 as track 6 does
    const std::vector<BookNote> with_60 = {placed(62, 10, 20, 13), placed(60, 30, 30, 0)};
    EXPECT_EQ(fichier_midi_du_livre(with_60, shared, '.', solfege(), "").refus,
              "Fichier du carton impossible : les pistes 6 et 9 jouent la même note (Do 60), "
              "qu'un fichier Midi ne distingue pas");
    // A book without that pitch is written.
    EXPECT_TRUE(fichier_midi_du_livre({with_60[0]}, shared, '.', solfege(), "").ok());

    ConversionSettings fast = test::plain_settings();
    fast.vitesse = "5000"; // 0.166 ms a step
    EXPECT_EQ(fichier_midi_du_livre({placed(60, 101, 101, 0)}, fast, '.', solfege(), "").refus,
              "Fichier du carton impossible : la note Do 60 du pas 101 au pas 101 ne se place pas "
              "au pas près dans un fichier Midi");

    ConversionSettings still = test::plain_settings();
    still.vitesse = "0";
    const LivreMidi refused = fichier_midi_du_livre(with_60, still, '.', solfege(), "");
    EXPECT_EQ(refused.refus, refus_conversion(still, '.'));
    EXPECT_TRUE(refused.octets.empty());
}
