// grivo-cli's arguments as a user types them: every refused argument named with what it
// wanted (status 2, then the options of the command), the help of each command, a file that is
// no MIDI file told apart from a missing one, and the names of a file written in Windows-1252.

#include "cli_run.h"
#include "score/smf_builder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

using namespace grivo;
using grivo::test::CliRun;
using grivo::test::run_cli;

namespace {

// Splits on newlines alone. A final newline adds no empty entry, so "a\nb\n" and "a\nb" both give
// two lines and empty text gives none; the size checks below rely on that. A carriage return would
// stay at the end of its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Binary mode keeps every byte as stored, line endings included, so the length is the file's own.
// A file that cannot be opened gives an empty string, not an error.
std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test its own temporary directory with one small valid MIDI file in it, so that a
// refusal can only come from the arguments or from a second file the test writes itself.
class CliArguments : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
        // directory.
        ASSERT_TRUE(dir.isValid());
        score::SmfBuilder b(0, 480);
        // The end of track is what makes this file whole: the same two events without it are
        // reported as a truncated file further down.
        b.noteOn(960, 1, 60, 100).noteOff(480, 1, 60).endOfTrack();
        // The stream is a temporary, flushed and closed at the end of the statement, so the
        // program finds the complete file when a test starts it.
        std::ofstream(midi.toStdString(), std::ios::binary) << b.bytes();
    }
    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it: members are built in the order of
    // their declaration.
    const QString midi = dir.filePath("air.mid");
};

} // namespace

// Runs one command per row of a table and checks four things: the status, an empty standard
// output, the message, and the usage line that follows it.
TEST_F(CliArguments, EveryRefusedArgumentIsNamedWithWhatItWanted) {
    const QString m = midi;
    struct Case {
        QStringList args;
        // A string rather than a pointer because one row builds its message at run time, from the
        // path of the MIDI file given twice.
        std::string message; // the first line of standard error, after "grivo-cli: "
        const char* help;    // the next line: the command's usage, or the summary's
    };
    // These usage lines are compared whole. Which one follows a message shows whether the command
    // was recognised: a missing or unknown command gets the summary's line, a known one gets its
    // own.
    const char* kPlan = "Utilisation : grivo-cli plan FICHIER.mid [OPTIONS]";
    const char* kExport = "Utilisation : grivo-cli export FICHIER.mid [OPTIONS]";
    const char* kAudio = "Utilisation : grivo-cli audio FICHIER.mid [OPTIONS]";
    const char* kListing = "Utilisation : grivo-cli listing FICHIER.mid";
    const char* kAll = "Utilisation : grivo-cli COMMANDE FICHIER.mid [OPTIONS]";
    // A value can be refused in two ways: 200 is a whole number outside -127 to 127, so it is
    // "hors limites", while 1.5 is not a whole number, so it is a "valeur incorrecte". Rows of
    // export and audio that test another option also name an output, since leaving it out is a
    // refusal of its own.
    const Case cases[] = {
        {{}, "Commande manquante", kAll},
        {{"imprimer", m}, "Commande inconnue : imprimer", kAll},
        {{"plan", m, "--pages", "3"}, "Option inconnue : --pages", kPlan},
        {{"plan", m, "--svg", "a.svg"}, "Option inconnue : --svg", kPlan},
        {{"listing", m, "--parametres", "a.set"}, "Option inconnue : --parametres", kListing},
        {{"export", m, "--svg", "a.svg", "--page", "A5"},
         "Valeur incorrecte pour --page : A5 (A4, A3 ou long)",
         kExport},
        {{"plan", m, "--transposition", "200"},
         "Transposition hors limites : 200 (de -127 à 127)",
         kPlan},
        {{"plan", m, "--transposition", "1.5"},
         "Valeur incorrecte pour --transposition : 1.5 (nombre entier de -127 à 127)",
         kPlan},
        {{"audio", m, "--wav", "a.wav", "--programme", "0"},
         "Programme hors limites : 0 (de 1 à 128)",
         kAudio},
        {{"audio", m, "--wav", "a.wav", "--source", "partition"},
         "Valeur incorrecte pour --source : partition (carton ou fichier)",
         kAudio},
        {{"audio", m, "--wav", "a.wav", "--touche", "2,5"},
         "Valeur incorrecte pour --touche : 2,5 (largeur en mm, 0 ou plus)",
         kAudio},
        {{"export", m, "--dxf", "a.dxf", "--saignee", "-1"},
         "Valeur incorrecte pour --saignee : -1 (de 0 à 10 mm)",
         kExport},
        {{"export", m, "--dxf", "a.dxf", "--longueur-max", "0"},
         "Valeur incorrecte pour --longueur-max : 0 (longueur en mm, plus de 0)",
         kExport},
        {{"audio", m, "--wav", ""},
         "Valeur incorrecte pour --wav : «» (un nom de fichier)",
         kAudio},
        // The options of the arrangement go through the same rules.
        {{"plan", m, "--transposition-partie", "1:x=3"},
         "Valeur incorrecte pour --transposition-partie : 1:x=3 (PISTE[:CANAL]=DEMI-TONS, de -127 "
         "à 127)",
         kPlan},
        {{"plan", m, "--transposition-partie", ":10=3"},
         "Valeur incorrecte pour --transposition-partie : :10=3 (PISTE[:CANAL]=DEMI-TONS, de -127 "
         "à 127)",
         kPlan},
        {{"plan", m, "--transposition-partie", "1"},
         "Valeur incorrecte pour --transposition-partie : 1 (PISTE[:CANAL]=DEMI-TONS, de -127 à "
         "127)",
         kPlan},
        {{"plan", m, "--transposition-partie", "1=+x"},
         "Valeur incorrecte pour --transposition-partie : 1=+x (PISTE[:CANAL]=DEMI-TONS, de -127 "
         "à 127)",
         kPlan},
        {{"plan", m, "--transposition-partie", "1=128"},
         "Transposition hors limites : 128 (de -127 à 127)",
         kPlan},
        {{"plan", m, "--transposition-partie"},
         "Valeur manquante pour --transposition-partie",
         kPlan},
        {{"gamme", m, "--transposition", "2"},
         "Option inconnue : --transposition",
         "Utilisation : grivo-cli gamme FICHIER.mid [OPTIONS]"},
        {{"pistes", m, "--replier"},
         "Option inconnue : --replier",
         "Utilisation : grivo-cli pistes FICHIER.mid"},
        {{"listing", m, "--auto"}, "Option inconnue : --auto", kListing},
        {{"plan", m, "--auto", "--auto"}, "Option donnée deux fois : --auto", kPlan},
        {{"plan", m, "--parametres"}, "Valeur manquante pour --parametres", kPlan},
        {{"plan", m, "--pistes", "1", "--pistes", "2"},
         "Option donnée deux fois : --pistes",
         kPlan},
        {{"plan", m, m}, "Argument en trop : " + m.toStdString(), kPlan},
        {{"plan"}, "Fichier Midi manquant", kPlan},
        {{"export", m}, "Sortie manquante : --svg, --pdf ou --dxf", kExport},
        {{"export", m, "--svg", "a.svg", "--pdf", "a.pdf"},
         "Une seule sortie à la fois : --svg, --pdf ou --dxf",
         kExport},
        {{"audio", m}, "Sortie manquante : --wav ou --midi", kAudio},
        {{"export", m, "--dxf", "a.dxf", "--gabarit"},
         "L'option --gabarit vaut pour des pages A4 ou A3, pas pour une bande de découpe",
         kExport},
        {{"export", m, "--pdf", "a.pdf", "--longueur-max", "600"},
         "L'option --longueur-max vaut pour une bande de découpe (SVG ou DXF), pas pour des pages",
         kExport},
    };
    for (const Case& c : cases) {
        // Puts the arguments of the row in any failure message; the first row has none, so its
        // trace is empty.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = run_cli(c.args);
        EXPECT_EQ(r.code, 2);
        // A refusal writes nothing where a script would read the result.
        EXPECT_EQ(r.out, "");
        const std::vector<std::string> err = lines_of(r.err);
        // Fatal, because the next two checks index the first two lines and would read past the end
        // of a shorter vector.
        ASSERT_GE(err.size(), 2u) << r.err;
        EXPECT_EQ(err[0], "grivo-cli: " + c.message);
        // Compared by content, since the left side is a std::string. Further lines of the help may
        // follow and are not checked here.
        EXPECT_EQ(err[1], c.help);
    }
}

TEST_F(CliArguments, HelpSaysWhatEachCommandDoesAndEachCommandItsOptions) {
    const CliRun all = run_cli({"--help"});
    ASSERT_EQ(all.code, 0);
    EXPECT_EQ(all.err, "");
    const std::vector<std::string> lines = lines_of(all.out);
    for (const char* command : {"listing", "plan", "export", "pistes", "gamme", "audio"}) {
        int found = 0;
        // Adds 1 for a line where the command starts at column 2, after a two-character indent. A
        // line without it gives npos, which is not 2, and adds 0.
        for (const std::string& l : lines)
            found += l.find(std::string("grivo-cli ") + command + " FICHIER.mid") == 2;
        // Exactly one: a command left out gives 0 and one listed twice gives 2.
        EXPECT_EQ(found, 1) << command << " in one line\n" << all.out;
    }

    // Help needs no MIDI file, whereas plan alone is refused with status 2 for lack of one.
    const CliRun plan = run_cli({"plan", "--help"});
    ASSERT_EQ(plan.code, 0);
    // The two spaces put before each name and the space or line end after it keep a longer name
    // from passing for a shorter one: "--transposition DEMI-TONS" is not found in the line of
    // --transposition-partie.
    for (const char* option : {"--parametres FICHIER.set", "--pistes LISTE", "--sans-pistes LISTE",
                               "--transposition DEMI-TONS", "--sans-percussion ",
                               "--transposition-partie PISTE[:CANAL]=DEMI-TONS\n", "--replier ",
                               "--unissons ", "--separer ", "--elargir-ponts ", "--auto "})
        EXPECT_NE(plan.out.find(std::string("  ") + option), std::string::npos) << option;
    const CliRun gamme = run_cli({"gamme", "--help"});
    ASSERT_EQ(gamme.code, 0);
    EXPECT_NE(gamme.out.find("  --auto "), std::string::npos) << gamme.out;
    // The trailing space limits the search to this very option; --transposition-partie does not
    // contain it.
    EXPECT_EQ(gamme.out.find("--transposition "), std::string::npos) << "not gamme's";
    EXPECT_EQ(plan.out.find("--svg"), std::string::npos) << "export's, not plan's";
    // Help wins over the other checks: export with a file and no output would otherwise end with
    // status 2.
    const CliRun exporting = run_cli({"export", midi, "--help"});
    ASSERT_EQ(exporting.code, 0);
    for (const char* option : {"--gabarit", "--longueur-max MM", "--page A4|A3|long"})
        EXPECT_NE(exporting.out.find(option), std::string::npos) << option;
    // The whole text is compared, so an option added to the help of pistes fails here.
    EXPECT_EQ(run_cli({"pistes", "--help"}).out,
              "Utilisation : grivo-cli pistes FICHIER.mid\n"
              "  les pistes et canaux du fichier qui portent des notes\n");
}

TEST_F(CliArguments, AFileThatIsNoMidiFileIsToldApartFromAMissingOne) {
    const QString text = dir.filePath("notes.mid");
    // The file exists and can be opened, but does not begin with the MThd header.
    std::ofstream(text.toStdString()) << "Ceci n'est pas un fichier Midi\n";
    // Only named, never created.
    const QString absent = dir.filePath("absent.mid");
    struct Case {
        QString file;
        std::vector<std::string> err;
    };
    // Each case expects exactly two lines, the explanation first and the reader's own message
    // after it, so a third line of any kind fails the comparison.
    const Case cases[] = {
        {text,
         {"grivo-cli: Ce fichier n'est pas un fichier Midi (en-tête MThd absent)",
          "grivo-cli: Midifile corrupt: header MThd not in file."}},
        {absent,
         {"grivo-cli: Fichier Midi introuvable : " + absent.toStdString(),
          "grivo-cli: Impossible d'ouvrir le fichier Midi " + absent.toStdString()}},
    };
    for (const Case& c : cases) {
        // All three commands must report an unreadable file in the same words.
        for (const char* command : {"listing", "plan", "pistes"}) {
            SCOPED_TRACE(std::string(command) + " " + c.file.toStdString());
            const CliRun r = run_cli({command, c.file});
            // Status 1 and not 2: the arguments are well formed, it is the input that fails.
            EXPECT_EQ(r.code, 1);
            // Nothing read, nothing to say of the book: never "aucun défaut" before the error.
            EXPECT_EQ(lines_of(r.err), c.err);
        }
    }
}

TEST_F(CliArguments, ABookReadInPartNeverSaysThereIsNothingToReport) {
    score::SmfBuilder b(0, 480);
    // The events are those of the fixture's file, so only the missing end of track can explain the
    // different outcome.
    b.noteOn(960, 1, 60, 100).noteOff(480, 1, 60); // no end of track
    const QString cut = dir.filePath("coupe.mid");
    std::ofstream(cut.toStdString(), std::ios::binary) << b.bytes();
    const CliRun r = run_cli({"plan", cut});
    EXPECT_EQ(r.code, 1);
    const std::vector<std::string> err = lines_of(r.err);
    // Fatal, to protect the indexing below; the exact count also rules out a fourth line saying
    // that the book has no fault.
    ASSERT_EQ(err.size(), 3u) << r.err;
    EXPECT_EQ(err[0], "grivo-cli: Fichier Midi tronqué : il s'arrête au milieu d'une piste");
    EXPECT_EQ(err[1], "grivo-cli: *** Midifile corrupt, unexpected EOF.");
    // Searching backwards from position 0 can only match at the start, so this tests a prefix and
    // leaves the location after it free.
    EXPECT_EQ(err[2].rfind("    Events processed until loc hex: ", 0), 0u) << err[2];
    // Read whole, the same notes say it.
    EXPECT_EQ(run_cli({"plan", midi}).err, "Vérifications du carton : aucun défaut\n");
}

TEST_F(CliArguments, NamesNotInUtf8AreReadAsWindows1252) {
    const QString fixture = QStringLiteral(GRIVO_TEST_DATA "/score/noms_cp1252.mid");
    const CliRun r = run_cli({"pistes", fixture});
    ASSERT_EQ(r.code, 0) << r.err;
    // The table is expected in UTF-8, whatever the encoding of the file. The last row ends with a
    // tab because its instrument is empty, and the column is still there.
    EXPECT_EQ(
        lines_of(r.out),
        (std::vector<std::string>{
            "piste\tcanal\tnotes\tgrave\taigu\tprogramme\tpercussion\tnom\tinstrument",
            "1\t1\t2\t60\t62\t-\tnon\tMélodie\tFlûte €", "2\t2\t1\t48\t48\t-\tnon\tBässe\t"}));
    // The listing keeps the file's own bytes.
    const CliRun listing = run_cli({"listing", fixture});
    ASSERT_EQ(listing.code, 0);
    // In Windows-1252 the é is the single byte E9, where UTF-8 would take two, so this match fails
    // if the listing converts names.
    EXPECT_NE(listing.out.find("TNAM 0000000 000000 M\xe9lodie\r\n"), std::string::npos);
    // Byte 80 is what sets Windows-1252 apart from Latin-1: the euro sign in the first, a control
    // character in the second.
    EXPECT_NE(listing.out.find("INST 0000000 000000 Fl\xfbte \x80\r\n"), std::string::npos);
    // Checked after both runs: the fixture still has its 116 bytes.
    EXPECT_EQ(read_bytes(fixture.toStdString()).size(), 116u);
}
