// The firmware upload script: its text for each board, and what the shell makes of it in a
// program folder whose name holds spaces, quotes, "$(...)" and backquotes: avrdude and nothing
// else runs, with the options of the board, the port's device and the image path whole.

#include "../support/temp_folder.h"
#include "link/upload_script.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace grivo::link;
namespace fs = std::filesystem;

namespace {

// The speed is the whole avrdude option, "-b" included, so one string serves both inside the
// expected script text and as a complete argument in the recorded list.
struct ScriptCase {
    Board board;
    const char* speed;
};

const ScriptCase kBoards[] = {
    {Board::UnoRev3, "-b115200"},
    {Board::Duemilanove, "-b57600"},
    {Board::Nano, "-b57600"},
};

// A file that can't be opened gives an empty string rather than an error. If avrdude was not run,
// the list of arguments read from its record is therefore empty and the comparison with the
// expected list fails.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is flushed and closed when the function returns, so a script written here is complete
// before a shell starts on it. Existing content is replaced, and the folder must already exist.
void write_all(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

} // namespace

// The leading blank separates the options from the port argument before them. The text ends right
// after "w:" because the script puts the quoted image path there, then ":i".
TEST(UploadScript, OptionTextOfEachBoard) {
    EXPECT_EQ(options_carte(Board::UnoRev3), " -b115200 -D -Uflash:w:");
    EXPECT_EQ(options_carte(Board::Duemilanove), " -b57600 -D -Uflash:w:");
    EXPECT_EQ(options_carte(Board::Nano), " -b57600 -D -Uflash:w:");
}

TEST(UploadScript, TextOfEachBoard) {
    for (const ScriptCase& c : kBoards) {
        SCOPED_TRACE(c.speed);
        // The program folder is given with its final slash, since the paths in the script are the
        // folder text followed directly by the rest.
        const std::string text = texte_script_programmation(
            {"/opt/grivo/", "/usr/bin/avrdude", "/dev/ttyACM7", c.board});
        // No blank stands between "-Uflash:w:", the quoted path and ":i", so the shell joins the
        // three pieces into a single argument.
        EXPECT_EQ(text, "cd '/opt/grivo/Grivo_uploader'\n"
                        "'/usr/bin/avrdude' -v -pm328p -carduino '-P/dev/ttyACM7' " +
                            std::string(c.speed) +
                            " -D -Uflash:w:'/opt/grivo/Grivo_uploader/Binaire/Grivo.cpp.hex':i\n"
                            "printf '%s' 'Appuyer sur Entrée pour fermer la fenêtre' && read -r "
                            "reponse\n");
    }
    EXPECT_EQ(chemin_script_programmation("/opt/grivo/"), "/opt/grivo/Temp/temp_com_fich.sh");
}

TEST(UploadScript, AFolderNameRunsNothingButAvrdude) {
    TempFolder t;
    // Every kind of text a shell would act on.
    const fs::path app =
        t.path() / "Grivo $(touch pwned1) `touch pwned2` it's \"x\" ; touch pwned3";
    fs::create_directories(app / "Grivo_uploader" / "Binaire");
    fs::create_directories(app / "Temp");
    const fs::path record = t.path() / "avrdude-args";
    // avrdude stands in: it writes its working folder and its arguments, one per line.
    write_all(app / "Grivo_uploader" / "avrdude", "#!/bin/sh\npwd > '" + record.string() +
                                                      "'\nprintf '%s\\n' \"$@\" >> '" +
                                                      record.string() + "'\n");
    // The script starts the program by its path, which fails without execute permission.
    fs::permissions(app / "Grivo_uploader" / "avrdude", fs::perms::owner_all);
    const std::string chemin = app.string() + "/";
    for (const ScriptCase& c : kBoards) {
        SCOPED_TRACE(c.speed);
        // The record of the previous board must go first, or a run that never started avrdude
        // could be compared with old arguments.
        fs::remove(record);
        // The device name holds a blank, so an unquoted port option would arrive as two arguments.
        const std::string script = texte_script_programmation(
            {chemin, chemin + "Grivo_uploader/avrdude", t.path().string() + "/COM 7", c.board});
        write_all(chemin_script_programmation(chemin), script);
        // Run as the terminal would, in a neutral folder, the final wait answered.
        const std::string command = "cd '" + t.path().string() + "' && printf '\\n' | /bin/sh " +
                                    shell_quoted(chemin_script_programmation(chemin)) +
                                    " >/dev/null 2>&1";
        // The exit status is that of the script, whose last command is the read. The newline piped
        // in makes read succeed; at end of input it would return non-zero and this assertion would
        // stop the test.
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::istringstream lines(read_all(record));
        std::vector<std::string> got;
        for (std::string l; std::getline(lines, l);)
            got.push_back(l);
        // The first line is the working folder, which proves that the script's cd reached the
        // right place. The rest are the arguments after the shell has removed the quotes.
        const std::vector<std::string> expected = {chemin + "Grivo_uploader",
                                                   "-v",
                                                   "-pm328p",
                                                   "-carduino",
                                                   "-P" + t.path().string() + "/COM 7",
                                                   c.speed,
                                                   "-D",
                                                   "-Uflash:w:" + chemin +
                                                       "Grivo_uploader/Binaire/Grivo.cpp.hex:i"};
        EXPECT_EQ(got, expected);
        // A relative touch lands in the current folder: the temporary one before the script's cd,
        // the uploader's after it. Both are searched.
        for (const char* name : {"pwned1", "pwned2", "pwned3"}) {
            EXPECT_FALSE(fs::exists(t.path() / name)) << name;
            EXPECT_FALSE(fs::exists(app / "Grivo_uploader" / name)) << name;
        }
    }
    // An apostrophe can't stand inside single quotes, so the quoting closes them, adds an escaped
    // apostrophe and opens them again.
    EXPECT_EQ(shell_quoted("it's"), "'it'\\''s'");
}
