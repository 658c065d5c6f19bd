// grivo-cli livre: the book of a MIDI file with the choices of plan, written as a MIDI file that
// grivo-cli plan turns into the same plan with no choice; the bytes are the core's; statuses 0
// (the path on standard output), 1 (the input cannot be read), 2 (refused arguments or book),
// 3 (the output cannot be written).

#include "../../core/support/part_tunes.h"
#include "config/note_names.h"
#include "config/set_file.h"
#include "score/book_file.h"
#include "score/book_notes.h"
#include "score/smf_builder.h"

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

// Returns an empty string when the file cannot be opened, so a missing book shows up as a
// difference in the comparisons below.
std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held, and closes it before returning, so the program can read it
// straight away.
void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The default parameter file with bridges, and its track 9 playing `note_9` when given.
std::string set_text(const char* note_9 = nullptr) {
    std::vector<std::string> lines =
        config::split_lines(read_bytes(GRIVO_TEST_DATA "/set/default.set"));
    // The layout gives the line of each field counted from 1, hence the subtraction. A parameter
    // file too short for it makes at() throw instead of writing out of bounds.
    for (const auto& l : config::set_layout()) {
        if (l.field == "PontY") lines.at(l.line - 1) = "2";
        if (note_9 && l.field == "Note(9)") lines.at(l.line - 1) = note_9;
    }
    std::string bytes;
    // Every line gets its CR LF back, the last one included.
    for (const auto& l : lines)
        bytes += l + "\r\n";
    return bytes;
}

// Each test starts with the tune and its parameter file written and the book only named, so a book
// found later was written by the program or by the test itself.
class CliBook : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        write_bytes(midi, test::part_tune());
        write_bytes(set, set_text());
    }
    // Called by the initialisers of the members below, so dir must stay declared before them.
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    static QString q(const std::string& s) { return QString::fromStdString(s); }
    // grivo-cli plan's standard output.
    std::string plan(const QStringList& args) {
        const CliRun r = run_cli(QStringList{"plan"} + args);
        // Not fatal, since an ASSERT cannot be used in a function that returns a value; the caller
        // still gets the output and compares it.
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }
    QTemporaryDir dir;
    const std::string midi = path("Parties.mid");
    const std::string set = path("Orgue.set");
    const std::string book = path("Parties-livre.mid");
};

} // namespace

TEST_F(CliBook, TheBookReplansToThePlanOfItsChoices) {
    const std::vector<QStringList> choices = {
        {},
        {"--parametres", q(set)},
        {"--transposition", "-3", "--sans-pistes", ":10"},
        {"--parametres", q(set), "--pistes", "1,2:2", "--replier", "--separer"},
        {"--parametres", q(set), "--auto"},
    };
    // Every turn writes to the same path, so each book after the first replaces the one before.
    for (const QStringList& c : choices) {
        SCOPED_TRACE(c.join(' ').toStdString());
        const CliRun r =
            run_cli(QStringList{"livre", q(midi)} + c + QStringList{"--midi", q(book)});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, book + "\n");
        EXPECT_EQ(r.err, "");
        QStringList same_set;
        // Only the instrument is given again, because the other choices are already in the notes
        // of the book: with "--parametres", set, "--auto", the book is planned without --auto.
        // This works only if a choice puts --parametres first; the size is tested first because
        // the first choice is empty.
        if (c.size() >= 2 && c[0] == "--parametres") same_set = {"--parametres", q(set)};
        EXPECT_EQ(plan(QStringList{q(book)} + same_set), plan(QStringList{q(midi)} + c));
    }
}

TEST_F(CliBook, TheBytesAreTheCoresForTheNotesOfThePlan) {
    ASSERT_EQ(run_cli({"livre", q(midi), "--transposition", "2", "--midi", q(book)}).code, 0);
    // Rebuilds the book in the test process from the same tune bytes, to have something to compare
    // the program's file with.
    const test::ReadTune tune = test::read_tune(test::part_tune(), path("lu.mid"));
    std::istringstream listing(tune.listing);
    score::ConversionInput in;
    in.settings = score::default_conversion_settings();
    // Must match the command above: transposition 2, default settings as no parameter file is
    // given, and no other choice.
    in.choix.transposition = 2;
    config::NoteNames names{};
    config::build_note_names(names, true);
    const score::LivreMidi expected = score::fichier_midi_du_livre(
        score::notes_du_plan(in, score::contenu_du_listing(listing, tune.read.pistes)), in.settings,
        '.', names, score::description_du_livre("", in.settings, in.choix));
    // Fatal, so that the bytes of a refused book are never taken as the reference.
    ASSERT_TRUE(expected.ok());
    EXPECT_EQ(read_bytes(book), expected.octets);
}

TEST_F(CliBook, StatusesOfWhatCannotBeDone) {
    struct Case {
        const char* what;
        QStringList args;
        int code;
        std::string err_starts; // the first line of standard error
    };
    const std::string not_midi = path("texte.mid");
    write_bytes(not_midi, "pas un fichier midi\n");
    // Its note read, then the end of the file where the end of its track should be.
    const std::string cut = path("coupe.mid");
    write_bytes(cut, score::SmfBuilder(0, 480).noteOn(0, 1, 60, 90).noteOff(480, 1, 60).bytes());
    const std::string shared = path("Partage.set");
    // Track 9 is given the pitch 60, which track 6 already plays, as the expected message says.
    write_bytes(shared, set_text("60"));
    // The directory "absent" is never created, so the file cannot be opened for writing although
    // the arguments and the tune are good.
    const std::string elsewhere = path("absent/livre.mid");
    const Case cases[] = {
        {"a file that is no MIDI file",
         {"livre", q(not_midi), "--midi", q(book)},
         1,
         "grivo-cli: Ce fichier n'est pas un fichier Midi (en-tête MThd absent)"},
        {"a file that is not there",
         {"livre", q(path("rien.mid")), "--midi", q(book)},
         1,
         "grivo-cli: Fichier Midi introuvable : " + path("rien.mid")},
        {"a file read in part: no book of what was read",
         {"livre", q(cut), "--midi", q(book)},
         1,
         "grivo-cli: "},
        {"no output", {"livre", q(midi)}, 2, "grivo-cli: Sortie manquante : --midi"},
        {"an option of another command",
         {"livre", q(midi), "--wav", q(path("x.wav")), "--midi", q(book)},
         2,
         "grivo-cli: Option inconnue : --wav"},
        {"a part the file lacks",
         {"livre", q(midi), "--pistes", "9", "--midi", q(book)},
         2,
         "grivo-cli: aucune piste du fichier ne répond à 9"},
        {"a pitch two tracks share",
         {"livre", q(midi), "--parametres", q(shared), "--midi", q(book)},
         2,
         "grivo-cli: Fichier du carton impossible : les pistes 6 et 9 jouent la même note (Do 60), "
         "qu'un fichier Midi ne distingue pas"},
        {"an output that cannot be written",
         {"livre", q(midi), "--midi", q(elsewhere)},
         3,
         "grivo-cli: impossible d'écrire le fichier " + elsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun r = run_cli(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, "");
        // Takes the first line only, or the whole text if it has no newline, and tests that it
        // begins with the expected words. The row of the cut file asks for no more than the
        // program's name.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')).rfind(c.err_starts, 0), 0u) << r.err;
        // Holds for every row because none of them may create the book; one left by an earlier row
        // would fail the later ones too.
        EXPECT_FALSE(QFile::exists(q(book)));
    }
    // An existing book stays as it was when the new one is refused.
    write_bytes(book, "ancien");
    // The same refusal as the shared pitch above, this time with a file already at the output
    // path.
    EXPECT_EQ(run_cli({"livre", q(midi), "--parametres", q(shared), "--midi", q(book)}).code, 2);
    // Would differ if the output were emptied or replaced before the book is known to be possible.
    EXPECT_EQ(read_bytes(book), "ancien");
}
