/*
 * Checks how the program settles on the folder that holds its files, fills that folder with the
 * shipped examples, and turns bare file names on the command line into options. The folder choice
 * is tested twice: as a table of plain inputs, then through the overload that takes the arguments
 * and the executable's folder and reads the environment. The seeding tests build a shipped folder
 * and a user folder inside a TempFolder and compare file contents through the write and read
 * helpers. One test changes HOME, XDG_DATA_HOME and GRIVO_DOSSIER for the whole process, so a test
 * that depends on them must set them itself.
 */
#include "../support/temp_folder.h"
#include "app/command_line.h"
#include "app/paths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <vector>

using namespace grivo;
namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, since opening a stream does not. The unnamed stream is
// destroyed at the end of its statement, so the text is in the file before the next call looks at
// it.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so a missing copy shows up as a failed
// comparison with the expected text.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

// The inputs are plain values, so a row can describe a root account or a read-only medium that the
// testing machine lacks. The order is the option, the environment, the executable's folder if
// writable and not installed, an absolute XDG_DATA_HOME, then an absolute HOME. With none of
// these, the executable's folder is the answer again and per_user stays false: "relative HOME
// ignored" gives /usr/bin, not u/.local/share/grivo.
TEST(ProgramFolder, ChoiceTable) {
    struct Case {
        const char* name;
        ProgramFolderInputs in;
        const char* folder;
        bool per_user;
    };
    // dossier_option, dossier_env, exe_dir, exe_dir_writable, installed, xdg_data_home, home
    const Case cases[] = {
        {"option first", {"/opt/f", "/env", "/usr/bin", false, true, "/x", "/h"}, "/opt/f", false},
        {"then the environment", {"", "/env", "/usr/bin", true, false, "/x", "/h"}, "/env", false},
        {"writable build tree",
         {"", "", "/src/build/bin", true, false, "/x", "/h"},
         "/src/build/bin",
         false},
        {"read-only copy",
         {"", "", "/media/cd", false, false, "/x/data", "/h"},
         "/x/data/grivo",
         true},
        // root may write into /usr/bin: an installed copy still keeps its files per user
        {"installed, writable",
         {"", "", "/usr/bin", true, true, "", "/root"},
         "/root/.local/share/grivo",
         true},
        {"XDG_DATA_HOME with a slash",
         {"", "", "/usr/bin", false, true, "/d/", "/h"},
         "/d/grivo",
         true},
        {"relative XDG_DATA_HOME ignored",
         {"", "", "/usr/bin", false, true, "data", "/home/u"},
         "/home/u/.local/share/grivo",
         true},
        {"relative HOME ignored", {"", "", "/usr/bin", false, true, "", "u"}, "/usr/bin", false},
        {"no home at all", {"", "", "/usr/bin", false, true, "", ""}, "/usr/bin", false},
    };
    for (const auto& c : cases) {
        const ProgramFolder got = choose_program_folder(c.in);
        EXPECT_EQ(got.folder, c.folder) << c.name;
        EXPECT_EQ(got.per_user, c.per_user) << c.name;
    }
}

// Both functions edit the list they are given. take_option removes the name together with its
// value and leaves the order of the rest, so five arguments become three here.
TEST(ProgramFolder, DossierOptionTakenOutOfTheArguments) {
    std::vector<std::string> args = {"--demo", "--dossier", "/d", "--parametres", "a.set"};
    EXPECT_EQ(take_option(args, "--dossier"), "/d");
    EXPECT_EQ(args, (std::vector<std::string>{"--demo", "--parametres", "a.set"}));
    // An option at the end of the list has no value to take: the result is empty and the option
    // stays in the list.
    std::vector<std::string> dangling = {"--dossier"};
    EXPECT_EQ(take_option(dangling, "--dossier"), "");
    EXPECT_EQ(dangling.size(), 1u);
    // Both occurrences go in one call, which is why the second call finds nothing.
    std::vector<std::string> flags = {"--demo", "x", "--demo"};
    EXPECT_TRUE(take_flag(flags, "--demo"));
    EXPECT_EQ(flags, std::vector<std::string>{"x"});
    EXPECT_FALSE(take_flag(flags, "--demo"));
}

TEST(ProgramFolder, InstalledCopyReadsItsFolders) {
    TempFolder t;
    const fs::path bin = t.path() / "usr/bin";
    fs::create_directories(bin);
    // Not installed yet: the shipped files are beside the executable.
    EXPECT_EQ(shipped_data_folder(bin.string()), bin.string());
    // The same bin path gives another answer once share/grivo exists beside it, so the lookup has
    // to look at the disk at each call.
    fs::create_directories(t.path() / "usr/share/grivo");
    EXPECT_EQ(shipped_data_folder(bin.string()), (t.path() / "usr/share/grivo").string());

    ::setenv("HOME", (t.path() / "home").c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("GRIVO_DOSSIER");
    std::vector<std::string> args;
    // The bin folder was created by this test and is writable, so the per-user answer corresponds
    // to the table's "installed, writable" row and not to the read-only one.
    const ProgramFolder installed = choose_program_folder(args, bin.string());
    EXPECT_EQ(installed.folder, (t.path() / "home/.local/share/grivo").string());
    EXPECT_TRUE(installed.per_user);

    ::setenv("GRIVO_DOSSIER", "/somewhere", 1);
    // The variable wins over the per-user folder even for an installed copy.
    EXPECT_EQ(choose_program_folder(args, bin.string()).folder, "/somewhere");
    ::unsetenv("GRIVO_DOSSIER");
}

TEST(ProgramFolder, SeedingCopiesWhatIsMissingAndKeepsTheUsersFiles) {
    TempFolder t;
    const fs::path data = t.path() / "share";
    write(data / "Demo.set", "shipped set");
    write(data / "Demo.mid", "shipped mid");
    write(data / "Grivo.htm", "shipped guide");
    write(data / "guide/perforation.png", "picture 1");
    write(data / "guide/moteurs.png", "picture 2");
    write(data / "Grivo_uploader/Binaire/Grivo.cpp.hex", ":00000001FF\n");
    // Before installation the shipped files lie beside the executable, so seeding can meet the
    // program itself in its source folder and must leave it there.
    write(data / "grivo", "an executable that is not copied");
    const fs::path user = t.path() / "home/.local/share/grivo";

    std::string error;
    ASSERT_TRUE(seed_program_folder(user.string(), data.string(), &error)) << error;
    EXPECT_EQ(read(user / "Demo.set"), "shipped set");
    EXPECT_EQ(read(user / "Demo.mid"), "shipped mid");
    EXPECT_EQ(read(user / "Grivo.htm"), "shipped guide");
    EXPECT_EQ(read(user / "guide/perforation.png"), "picture 1");
    EXPECT_EQ(read(user / "guide/moteurs.png"), "picture 2");
    EXPECT_EQ(read(user / "Grivo_uploader/Binaire/Grivo.cpp.hex"), ":00000001FF\n");
    EXPECT_FALSE(fs::exists(user / "grivo"));

    // The user edits one example and removes the firmware image; the next start keeps the edit
    // and brings the image back.
    write(user / "Demo.set", "my instrument");
    fs::remove(user / "Grivo_uploader/Binaire/Grivo.cpp.hex");
    write(user / "Orgue.set", "my own file");
    // A picture of a newer guide comes in beside those already there; a removed one comes back.
    write(data / "guide/eeprom.png", "picture 3");
    fs::remove(user / "guide/moteurs.png");
    write(user / "guide/perforation.png", "kept");
    // The guide folder already exists at this second call, so it has to be completed file by file:
    // skipping it whole would lose eeprom.png and moteurs.png, and replacing it whole would lose
    // the edited perforation.png.
    ASSERT_TRUE(seed_program_folder(user.string(), data.string(), &error)) << error;
    EXPECT_EQ(read(user / "Demo.set"), "my instrument");
    EXPECT_EQ(read(user / "Orgue.set"), "my own file");
    EXPECT_EQ(read(user / "Grivo_uploader/Binaire/Grivo.cpp.hex"), ":00000001FF\n");
    EXPECT_EQ(read(user / "guide/eeprom.png"), "picture 3");
    EXPECT_EQ(read(user / "guide/moteurs.png"), "picture 2");
    EXPECT_EQ(read(user / "guide/perforation.png"), "kept");
}

TEST(ProgramFolder, SeedingWithoutFirmwareImageAndIntoAFile) {
    TempFolder t;
    const fs::path data = t.path() / "share";
    write(data / "Demo.set", "set");
    std::string error;
    // A shipped folder without the firmware image is still a success, and no empty Grivo_uploader
    // folder is left behind.
    ASSERT_TRUE(seed_program_folder((t.path() / "a").string(), data.string(), &error));
    EXPECT_TRUE(fs::exists(t.path() / "a/Demo.set"));
    EXPECT_FALSE(fs::exists(t.path() / "a/Grivo_uploader"));

    // A file where the folder should be: refused with a message, nothing replaced.
    write(t.path() / "b", "a file");
    EXPECT_FALSE(seed_program_folder((t.path() / "b").string(), data.string(), &error));
    // Only one word of the message is checked, so the rest of its wording can change freely.
    EXPECT_NE(error.find("impossible"), std::string::npos) << error;
    EXPECT_EQ(read(t.path() / "b"), "a file");
}

// The extension is compared without regard to case and only on the last part of the path, so
// /dir.set/file passes through. What precedes a file matters too: d.set after --dossier is that
// option's value, while a.set after --demo, which takes none, becomes --parametres a.set. An
// option that takes a value must therefore be known to the expansion, or its file would gain an
// option of its own.
TEST(FileArguments, BareFilesBecomeTheirOptions) {
    using Args = std::vector<std::string>;
    struct Case {
        Args in, out;
    };
    const Case cases[] = {
        {{"/home/u/Orgue.set"}, {"--parametres", "/home/u/Orgue.set"}},
        {{"Perfo_en_cours.sav"}, {"--restituer", "Perfo_en_cours.sav"}},
        {{"/x/ORGUE.SET"}, {"--parametres", "/x/ORGUE.SET"}},
        {{"/a b/c.Sav"}, {"--restituer", "/a b/c.Sav"}},
        // values of options stay values
        {{"--parametres", "a.set"}, {"--parametres", "a.set"}},
        {{"--restituer", "a.sav"}, {"--restituer", "a.sav"}},
        {{"--dossier", "d.set", "--midi", "x.sav"}, {"--dossier", "d.set", "--midi", "x.sav"}},
        // a tune, whatever the letter case of its extension
        {{"tune.mid", "--demo", "notes.txt"}, {"--ouvrir", "tune.mid", "--demo", "notes.txt"}},
        {{"/m/Air.MIDI"}, {"--ouvrir", "/m/Air.MIDI"}},
        {{"chant.Kar"}, {"--ouvrir", "chant.Kar"}},
        {{"--ouvrir", "a.set"}, {"--ouvrir", "a.set"}},
        // other files and options untouched
        {{"notes.txt", "--demo"}, {"notes.txt", "--demo"}},
        {{"/dir.set/file"}, {"/dir.set/file"}},
        {{"--demo", "a.set"}, {"--demo", "--parametres", "a.set"}},
        {{}, {}},
    };
    // The rows carry no name: on a mismatch the two printed lists tell which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(expand_file_arguments(c.in), c.out);
}
