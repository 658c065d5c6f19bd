// grivo-cli's options of the arrangement: the plan, the table and the checks they give are the
// conversion's with the same choices and the instrument's side file; a wrong value is refused
// with status 2 and named.

#include "../../core/support/part_tunes.h"
#include "config/set_file.h"
#include "score/arrangement.h"
#include "score/transposition.h"

#include "cli_run.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

using namespace grivo;
using grivo::test::CliRun;
using grivo::test::run_cli;

namespace {

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The default parameter file whose last track (29) plays 36, the bass drum of the tune's drums.
std::string set_with_drum_pitch() {
    std::vector<std::string> lines =
        config::split_lines(read_bytes(GRIVO_TEST_DATA "/set/default.set"));
    for (const auto& l : config::set_layout())
        if (l.field == "Note(29)") lines.at(l.line - 1) = "36";
    std::string bytes;
    for (const auto& l : lines)
        bytes += l + "\r\n";
    return bytes;
}

class CliArrangement : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        write_bytes(midi, test::part_tune());
        write_bytes(set, set_with_drum_pitch());
        tune = test::read_tune(test::part_tune(), dir.filePath("lu.mid").toStdString());
        settings = score::default_conversion_settings();
        settings.Note[28] = "36";
    }
    QString q(const std::string& s) const { return QString::fromStdString(s); }
    // The side file of the parameter file.
    void side(const std::string& text) { write_bytes(set + ".grivo", text); }
    QTemporaryDir dir;
    const std::string midi = dir.filePath("Parties.mid").toStdString();
    const std::string set = dir.filePath("Orgue.set").toStdString();
    test::ReadTune tune;
    score::ConversionSettings settings;
};

} // namespace

TEST_F(CliArrangement, EachOptionGivesTheConversionsPlanWithThatChoice) {
    side("[percussion]\n36=29\n[arrangement]\npont_min_mm=1.2\n[lecture]\nlargeur_touche_mm=2.5\n");
    using A = score::Arrangement;
    struct Case {
        QStringList options;
        void (*set)(score::ConversionChoices&);
    };
    const Case cases[] = {
        {{"--sans-percussion"},
         [](score::ConversionChoices& c) { c.arrangement.sans_percussion = true; }},
        {{"--replier"}, [](score::ConversionChoices& c) { c.arrangement.replier = true; }},
        {{"--unissons"}, [](score::ConversionChoices& c) { c.arrangement.unissons = true; }},
        {{"--separer"}, [](score::ConversionChoices& c) { c.arrangement.separer = true; }},
        {{"--elargir-ponts"}, [](score::ConversionChoices& c) { c.arrangement.elargir = true; }},
        // A track alone is every channel of it; the last one given for a part counts.
        {{"--transposition-partie", "2=-12", "--transposition-partie", "2:10=+1"},
         [](score::ConversionChoices& c) {
             c.arrangement.transpositions = {{{2, 2}, -12}, {{2, 10}, 1}};
         }},
        {{"--transposition", "3", "--sans-pistes", "3", "--replier", "--separer"},
         [](score::ConversionChoices& c) {
             c.transposition = 3;
             c.chosen = std::vector<score::TrackChannel>{{1, 1}, {2, 2}, {2, 10}};
             c.arrangement.replier = c.arrangement.separer = true;
         }},
    };
    for (const Case& k : cases) {
        score::ConversionChoices c;
        k.set(c);
        A& a = c.arrangement;
        a.percussion = {{36, 29}};
        a.pont_min_mm = 1.2;
        a.largeur_touche_mm = 2.5;
        const CliRun r = run_cli(QStringList{"plan", q(midi), "--parametres", q(set)} + k.options);
        const std::string what = k.options.join(' ').toStdString();
        ASSERT_EQ(r.code, 0) << what << r.err;
        EXPECT_EQ(r.out, test::plan_text(test::convert(tune, settings, c))) << what;
    }
}

TEST_F(CliArrangement, AutoIsTheAutomaticArrangementAndKeepsAGivenTransposition) {
    std::istringstream listing(tune.listing);
    const score::ListingContents contents = score::contenu_du_listing(listing, tune.read.pistes);
    score::Arrangement values; // no side file: Mini 1.00, a 2 mm key, no drum track
    const score::ContexteArrangement context = score::contexte_arrangement(settings);
    const score::ConversionChoices chosen =
        score::arrangement_automatique(contents.notes, {}, values, context);
    const CliRun automatic = run_cli({"plan", q(midi), "--parametres", q(set), "--auto"});
    ASSERT_EQ(automatic.code, 0) << automatic.err;
    EXPECT_EQ(automatic.out, test::plan_text(test::convert(tune, settings, chosen)));
    EXPECT_EQ(automatic.err, "Vérifications du carton : aucun défaut\n");

    score::ConversionChoices kept;
    kept.transposition = -5;
    kept = score::arrangement_automatique(contents.notes, kept, values, context, true);
    const CliRun given =
        run_cli({"plan", q(midi), "--parametres", q(set), "--auto", "--transposition", "-5"});
    ASSERT_EQ(given.code, 0) << given.err;
    EXPECT_EQ(given.out, test::plan_text(test::convert(tune, settings, kept)));
}

TEST_F(CliArrangement, TheChecksCountDrumsOnTheMelodyAndInseparablePairs) {
    // Without a choice: the bass drum lands on track 29, a melody track of this instrument.
    const CliRun plain = run_cli({"plan", q(midi), "--parametres", q(set)});
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.err.substr(0, plain.err.find('\n')),
              "Vérifications du carton : 2 notes fusionnées, 1 pont trop fin, 6 notes hors gamme, "
              "4 percussions sur la mélodie");
    // The first drum comes after the bass, at 5.5 s (the tempo 150 from 4 s on).
    EXPECT_NE(plain.err.find("\n  Percussion sur la mélodie : Do 36 à 0 mn 05.500 s (pas 400, "
                             "piste 29) ; piste Midi 2, canal 10 « Basse »\n"),
              std::string::npos)
        << plain.err;
    // Named as the instrument's drum track, it is no fault.
    side("[percussion]\n36=29\n");
    EXPECT_EQ(run_cli({"plan", q(midi), "--parametres", q(set)}).err.find("percussion"),
              std::string::npos);

    // The three notes 60 played legato separated; the 79 that two parts start together (a
    // unison not joined) cannot be: the earlier opening would have to end before it begins.
    const CliRun separated = run_cli({"plan", q(midi), "--parametres", q(set), "--separer"});
    ASSERT_EQ(separated.code, 0) << separated.err;
    EXPECT_EQ(
        separated.err.substr(0, separated.err.find('\n')),
        "Vérifications du carton : 1 note fusionnée (dont 1 inséparable), 6 notes hors gamme");
    EXPECT_NE(separated.err.find("\n  Paire inséparable : Sol 79 à 0 mn 03.042 s (pas 222, piste "
                                 "22) ; piste Midi 3, canal 1\n"),
              std::string::npos)
        << separated.err;
}

TEST_F(CliArrangement, GammeTakesTheArrangement) {
    std::istringstream listing(tune.listing);
    const score::ListingContents contents = score::contenu_du_listing(listing, tune.read.pistes);
    score::ConversionChoices c;
    c.arrangement.replier = true;
    std::string refus;
    std::string expected = "transposition\thors gamme\tfusionnées\n";
    for (const score::TranspositionFit& f :
         score::table_des_transpositions(contents.notes, c, settings, '.', refus))
        expected += (f.transposition > 0 ? "+" : "") + std::to_string(f.transposition) + "\t" +
                    std::to_string(f.hors_gamme) + "\t" + std::to_string(f.fusionnees) + "\n";
    const CliRun r = run_cli({"gamme", q(midi), "--parametres", q(set), "--replier"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    // Folded, no transposition leaves a note outside: every row says 0 but for the C sharps.
    EXPECT_NE(r.out, run_cli({"gamme", q(midi), "--parametres", q(set)}).out);
}

// The values themselves are refused with every other argument (test_cli_arguments.cpp); a part
// the file does not have is refused once the file is read.
TEST_F(CliArrangement, APartTheFileDoesNotHaveIsRefusedAndNamed) {
    struct Case {
        QStringList args;
        const char* said;
    };
    const Case cases[] = {
        {{"plan", q(midi), "--transposition-partie", "7=2"},
         "aucune piste du fichier ne répond à 7"},
        {{"export", q(midi), "--transposition-partie", "2:3=1", "--svg", dir.filePath("a.svg")},
         "aucune piste du fichier ne répond à 2:3"},
    };
    for (const Case& k : cases) {
        const CliRun r = run_cli(k.args);
        const std::string what = k.args.join(' ').toStdString();
        EXPECT_EQ(r.code, 2) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(r.err, std::string("grivo-cli: ") + k.said + "\n") << what;
    }
}
