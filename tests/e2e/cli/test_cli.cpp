// grivo-cli run as a process on MIDI files written for the test.

#include "config/set_file.h"
#include "score/midi_reader.h"
#include "score/punch_list.h"
#include "score/smf_builder.h"

#include "cli_run.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

using namespace grivo;
using grivo::test::CliRun;
using grivo::test::run_cli;

namespace {

// Binary mode keeps CR LF pairs as they are, which the byte-for-byte comparison below needs. A
// file that cannot be opened gives an empty string.
std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary that dies at the end of the statement, so the file is flushed and
// closed before a child process opens it.
void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// std::getline drops the LF and adds no empty element after a final one, so the size of the result
// is the number of lines printed. A CR would stay in the text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Note 60 from 1000 ms for 500 ms at the default tempo, and a tempo track.
std::string tune(bool complete = true) {
    score::SmfBuilder b(1, 480);
    b.track().tempo(0, 500000).endOfTrack();
    // Waits are in ticks since the previous event. With 480 ticks to a 500 ms quarter, 960 ticks
    // make the 1000 ms start and 480 more the 500 ms length, so the note ends at tick 1440.
    b.track().noteOn(960, 1, 60, 100).noteOff(480, 1, 60);
    // Leaving out the end of track makes the reader run out of bytes after the note is already
    // complete, which the reader failure test relies on.
    if (complete) b.endOfTrack();
    return b.bytes();
}

// The default parameter file with one field changed.
std::string set_with(const std::string& field, const std::string& text) {
    std::vector<std::string> lines =
        config::split_lines(read_bytes(GRIVO_TEST_DATA "/set/default.set"));
    // Layout lines count from 1, hence the -1, and at() throws if the file is shorter than the
    // layout. The loop goes on after a match, so a field stored on two lines is changed on both.
    for (const auto& l : config::set_layout())
        if (l.field == field) lines.at(l.line - 1) = text;
    std::string bytes;
    for (const auto& l : lines)
        bytes += l + "\r\n";
    return bytes;
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        write_bytes(midi, tune());
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    // Must stay declared before midi: members are initialised in declaration order, and midi calls
    // path(), which reads dir.
    QTemporaryDir dir;
    const std::string midi = path("Valse.mid");
};

} // namespace

TEST_F(Cli, ListingIsTheReadersListingByteForByte) {
    const CliRun r = run_cli({"listing", QString::fromStdString(midi)});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string expected_path = path("midid.dat");
    // The core reads the same path as the process did because the HEAD line contains it; a copy
    // under another name would give a different listing.
    ASSERT_TRUE(score::lecture_midi(midi, expected_path).ok());
    EXPECT_EQ(r.out, read_bytes(expected_path));
    EXPECT_NE(r.out.find("NOTE 0001000 001440 00001 00060 00500 00100 C3\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("HEAD ##10000  " + midi + " 01500\r\n"), std::string::npos);
}

TEST_F(Cli, PlanPrintsTheEntriesThenTheThreeTexts) {
    const CliRun r = run_cli({"plan", QString::fromStdString(midi)});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> expected = {"0000074 00060 NOTE 0000107"};
    // The stops run from 77 (74 + 3) to 104 (107 - 3) in threes, which makes ten entries between
    // the NOTE and the NTOF.
    for (int s = 77; s <= 104; s += 3)
        expected.push_back(score::stop_entry(s));
    expected.push_back("0000107 00060 NTOF ");
    expected.push_back("Prêt à perforer - Durée: 0 mn 01 s - Longueur carton: 0.09 m");
    expected.push_back("Durée: 0 mn 01 s");
    expected.push_back("Longueur carton: 0.09 m");
    EXPECT_EQ(lines_of(r.out), expected);
}

TEST_F(Cli, ParameterFileSettingsAreUsed) {
    const std::string set = path("ponts.set");
    write_bytes(set, set_with("PontY", "2"));
    const CliRun r = run_cli(
        {"plan", QString::fromStdString(midi), "--parametres", QString::fromStdString(set)});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = lines_of(r.out);
    // Sixteen entries and the three closing texts, so index 15 is the last entry. With PontY at 2
    // the single NOTE from 74 to 107 is replaced by several, such as 75 to 75 and 105 to 107.
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[2], "0000075 00060 NOTE 0000075");
    EXPECT_EQ(lines[14], "0000105 00060 NOTE 0000107");
    EXPECT_EQ(lines[15], "0000107 00060 NTOF ");
}

TEST_F(Cli, RefusedSettingsGiveNoPlan) {
    const std::string set = path("poincon.set");
    write_bytes(set, set_with("Poincon", "0.5"));
    const CliRun r = run_cli(
        {"plan", QString::fromStdString(midi), "--parametres", QString::fromStdString(set)});
    EXPECT_NE(r.code, 0);
    // Unlike a MIDI file cut short, which still gets a plan, settings that the conversion refuses
    // must leave standard output empty.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Conversion impossible"), std::string::npos) << r.err;
}

TEST_F(Cli, ReaderFailureIsReportedAfterThePlanOfWhatWasRead) {
    const std::string cut = path("cut.mid");
    write_bytes(cut, tune(false));
    const CliRun r = run_cli({"plan", QString::fromStdString(cut)});
    EXPECT_EQ(r.code, 1);
    const auto lines = lines_of(r.out);
    // The note was read whole before the end of the data, so the twelve entries are those of the
    // complete file. Index 12 is the first of the three texts, and it is the one that reports the
    // incomplete reading.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines.front(), "0000074 00060 NOTE 0000107");
    EXPECT_EQ(lines[12],
              "Fichier Midi lu incomplètement - Durée: 0 mn 01 s - Longueur carton: 0.09 m");
    EXPECT_NE(r.err.find("Midifile corrupt, unexpected EOF."), std::string::npos) << r.err;
}

TEST_F(Cli, BadArgumentsShowTheUsage) {
    const QString m = QString::fromStdString(midi);
    const QStringList cases[] = {{},
                                 {"plan"},
                                 {"imprimer", m},
                                 {"listing", m, m},
                                 {"listing", m, "--parametres", m},
                                 {"plan", m, "--parametres"},
                                 {"plan", m, "--parametres", "/nonexistent/a.set"}};
    for (const QStringList& args : cases) {
        const CliRun r = run_cli(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(r.out, "");
    }
    // The loop asks just for some message, since its last case is a well-formed command whose
    // parameter file does not exist. The usage text is checked here on a command that lacks its
    // file.
    EXPECT_NE(run_cli({"plan"}).err.find("Utilisation :"), std::string::npos);
}

TEST_F(Cli, ParameterFileThatIsNoRegularFileIsRefused) {
    const std::string fifo = path("tube.set");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string set;
        std::string why;
    };
    // Reading /dev/zero has no end, and a plain open of a FIFO without a writer blocks. The
    // refusal therefore has to come from the kind of file, before its content is read.
    const Case cases[] = {{dir.path().toStdString(), "c'est un dossier"},
                          {"/dev/zero", "ce n'est pas un fichier ordinaire"},
                          {fifo, "ce n'est pas un fichier ordinaire"}};
    for (const Case& c : cases) {
        const CliRun r = run_cli(
            {"plan", QString::fromStdString(midi), "--parametres", QString::fromStdString(c.set)});
        EXPECT_EQ(r.code, 2) << c.set << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.set;
        EXPECT_EQ(r.err, "grivo-cli: impossible de lire le fichier de paramètres " + c.set + " : " +
                             c.why + "\n");
    }
}

TEST_F(Cli, MidiPathThatIsAFolderIsRefused) {
    for (const char* command : {"listing", "plan"}) {
        const CliRun r = run_cli({command, dir.path()});
        // A MIDI file that cannot be read gives 1, while a parameter file that cannot be read
        // gives 2 in the test above.
        EXPECT_EQ(r.code, 1) << command;
        EXPECT_NE(r.err.find("Impossible d'ouvrir le fichier Midi " + dir.path().toStdString() +
                             " : c'est un dossier"),
                  std::string::npos)
            << r.err;
    }
}

TEST_F(Cli, WriteErrorsOnStandardOutputFail) {
    for (const char* command : {"listing", "plan"}) {
        // Writes to /dev/full fail for lack of space. A plan this short can sit in an output
        // buffer until the end, so the error may appear only at the final flush, and the exit code
        // has to reflect that too.
        const CliRun r = run_cli({command, QString::fromStdString(midi)}, "/dev/full");
        EXPECT_EQ(r.code, 3) << command << ": " << r.err;
        EXPECT_NE(r.err.find("impossible d'écrire sur la sortie standard"), std::string::npos)
            << r.err;
    }
}

TEST_F(Cli, ALineBreakInTheFileNameAddsNoNote) {
    // The second line of this name has the shape of a NOTE line of the listing, and the listing's
    // HEAD line carries the file name. Copied there unchanged, the name would read as a note 72 of
    // 500 ms.
    const std::string forged = path("air\nNOTE 0000000 000000 00001 00072 00500 00100 C4\n.mid");
    write_bytes(forged, score::SmfBuilder(0, 480).endOfTrack().bytes());
    const CliRun r = run_cli({"plan", QString::fromStdString(forged)});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = lines_of(r.out);
    // The file holds just an end of track, so the three closing texts are the whole output. A note
    // taken from the name would put entries before them.
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0], "Aucune note à perforer dans ce fichier Midi"); // no entry line before it
}
