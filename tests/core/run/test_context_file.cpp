/*
 * Writes a Context as text with texte_contexte, reads it back with lecture_contexte, and takes the
 * parameter file's name alone with lecture_fichier_param. The text carries no track count: the
 * reader is told n and finds the MIDI path by position, after three lines of heading and two lines
 * per track. one_file builds the usual Context; cut and replace_line then spoil its text for the
 * refusals. A "ligne" number in an expected message is a line of that text, counted from 1.
 */
#include "run/context_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace grivo::run;
using namespace grivo::score;

namespace {

// A context of n tracks, all free but track 2 held to step 107, one file.
Context one_file(int n) {
    Context c;
    c.fichier_param = "Orgue 29.set";
    c.position_y = "4700";
    c.nb_perforations = 1234;
    c.pistes.assign(static_cast<std::size_t>(n), Track{TrackState::Libre, ""});
    // pistes counts from 0, so track 2 is pistes[1]; below n = 2 that element does not exist.
    if (n >= 2) c.pistes[1] = {TrackState::Tenue, " 0000107"};
    c.fichier_midi = "/home/op/Musique/Valse \xe9t\xe9.mid"; // Latin-1 bytes kept as they are
    c.index_fichier = 0;
    c.fichiers_restants = 1;
    c.Liste_fichiers = {c.fichier_midi};
    return c;
}

std::string lf_only(std::string s) {
    std::string out;
    for (char ch : s)
        if (ch != '\r') out += ch;
    return out;
}

// The text without its last `lines` lines.
std::string cut(const std::string& text, int lines) {
    std::size_t end = text.size();
    // end - 1 keeps rfind from finding the same break again. The first turn only reaches the final
    // break, so cut(text, 0) is the whole text, cut(text, 1) drops the closing empty line and
    // cut(text, 2) the last list entry too.
    for (int i = 0; i <= lines; ++i)
        end = text.rfind("\r\n", end - 1);
    return text.substr(0, end + 2);
}

// Swaps the content of one line, counted from 1, and keeps its break, so the other line numbers
// still hold. The line must exist and end in CR LF.
std::string replace_line(const std::string& text, int line, const std::string& by) {
    std::size_t start = 0;
    for (int i = 1; i < line; ++i)
        start = text.find("\r\n", start) + 2;
    const std::size_t end = text.find("\r\n", start);
    return text.substr(0, start) + by + text.substr(end);
}

} // namespace

TEST(ContextFile, ExactLayout) {
    Context c;
    c.fichier_param = "Demo.set";
    c.position_y = "361";
    c.nb_perforations = 0;
    c.pistes = {
        {TrackState::Derniere, ""}, {TrackState::Tenue, " 0000450"}, {TrackState::Ndef, ""}};
    c.fichier_midi = "/tmp/b.mid";
    c.index_fichier = 1;
    c.fichiers_restants = 2;
    c.Liste_fichiers = {"/tmp/a.mid", "/tmp/b.mid", "/tmp/c.mid"};
    const ContextText t = texte_contexte(c);
    ASSERT_TRUE(t.ok) << t.message;
    // A track without an end of note still takes its second line, left empty; the reader's
    // positions depend on that.
    EXPECT_EQ(t.octets, "Demo.set\r\n361\r\n0\r\n"
                        "13\r\n\r\n12\r\n 0000450\r\nndef\r\n\r\n"
                        "/tmp/b.mid\r\n 1\r\n 2\r\n"
                        "/tmp/a.mid\r\n/tmp/b.mid\r\n/tmp/c.mid\r\n"
                        "\r\n");

    // Read back: the sequence of three files with index 1; "ndef" restores a free track.
    const ContextRead r = lecture_contexte(t.octets, 3);
    ASSERT_TRUE(r.ok) << r.message;
    Context expected = c;
    expected.pistes[2].etat = TrackState::Libre;
    EXPECT_EQ(r.context, expected);
}

TEST(ContextFile, TwentyNineTracksOneFileRoundTrip) {
    const Context c = one_file(29);
    const ContextText t = texte_contexte(c);
    ASSERT_TRUE(t.ok);
    // 65 lines of text, then the empty line.
    EXPECT_EQ(std::count(t.octets.begin(), t.octets.end(), '\n'), 66);
    EXPECT_EQ(t.octets.substr(t.octets.size() - 4), "\r\n\r\n");
    EXPECT_EQ(cut(t.octets, 0).size(), t.octets.size());

    // LF alone must read the same as CR LF, and writing the result again gives CR LF for both.
    for (const std::string& bytes : {t.octets, lf_only(t.octets)}) {
        const ContextRead r = lecture_contexte(bytes, 29);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.context, c);
        EXPECT_EQ(r.context.pistes[1], (Track{TrackState::Tenue, " 0000107"}));
        EXPECT_EQ(texte_contexte(r.context).octets, t.octets);
    }
    const ContextParamName p = lecture_fichier_param(t.octets);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.fichier_param, "Orgue 29.set");
}

TEST(ContextFile, ContextsThatDoNotFitAreRefused) {
    const std::string good = texte_contexte(one_file(29)).octets;
    struct Case {
        const char* name;
        std::string bytes;
        int n;
        const char* says; // part of the message
    };
    const Case cases[] = {
        {"fewer tracks in the parameter file", good, 28, "ligne 60"},
        {"more tracks in the parameter file", good, 30, "ligne 62"},
        {"written for 30 read for 29", texte_contexte(one_file(30)).octets, 29,
         "chemin du fichier Midi"},
        {"written for 28 read for 29", texte_contexte(one_file(28)).octets, 29, "état de piste"},
        {"empty", "", 29, "ligne 1 manque"},
        {"cut in the tracks", cut(good, 40), 29, "incomplet"},
        {"cut before the list", cut(good, 3), 29, "incomplet"},
        {"list entry missing", cut(good, 2), 29, "1 fichiers Midi attendus, 0 trouvés"},
        {"line 1 names a folder", replace_line(good, 1, "../autre.set"), 29, "ligne 1"},
        {"line 1 empty", replace_line(good, 1, ""), 29, "ligne 1"},
        {"line 2 not a number", replace_line(good, 2, "abc"), 29, "position du carton"},
        {"line 3 not a number", replace_line(good, 3, "12x"), 29, "ligne 3"},
        {"a state code that is none", replace_line(good, 6, "14"), 29, "ligne 6"},
        {"a path as fin_note", replace_line(good, 5, "/tmp/a.mid"), 29, "fin de note"},
        {"a code as the MIDI path", replace_line(good, 62, "15"), 29, "ligne 62"},
        {"no MIDI path", replace_line(good, 62, ""), 29, "ligne 62"},
        {"index not a number", replace_line(good, 63, " x"), 29, "ligne 63"},
        {"index negative", replace_line(good, 63, "-1"), 29, "ligne 63"},
        {"remaining not a number", replace_line(good, 64, ""), 29, "ligne 64"},
        {"more files than listed", replace_line(good, 64, " 3"), 29, "3 fichiers Midi attendus, 1"},
        {"too many tracks", good, 64, "notes du fichier de paramètres"},
    };
    for (const Case& c : cases) {
        const ContextRead r = lecture_contexte(c.bytes, c.n);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << c.name << ": " << r.message;
        // A refusal hands back a default Context, with nothing kept from the lines before the bad
        // one.
        EXPECT_EQ(r.context, Context{}) << c.name;
    }
}

TEST(ContextFile, LinesAfterTheListAreNotRead) {
    // Saved after the end of a sequence: the last file's index, none remaining, three listed.
    Context c = one_file(2);
    // The reader takes index + remaining entries, here 2 + 0, so the third path is written but not
    // read back.
    c.index_fichier = 2;
    c.fichiers_restants = 0;
    c.Liste_fichiers = {"/a.mid", "/b.mid", "/c.mid"};
    const ContextRead r = lecture_contexte(texte_contexte(c).octets, 2);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.context.Liste_fichiers, (std::vector<std::string>{"/a.mid", "/b.mid"}));
}

TEST(ContextFile, LineBreaksInsideAValueAreNotWritten) {
    for (const char* path : {"/tmp/a\nb.mid", "/tmp/a\rb.mid"}) {
        Context c = one_file(2);
        // This path is the second entry, beyond the 0 + 1 a reader would take: the writer has to
        // check the whole list.
        c.Liste_fichiers.push_back(path);
        const ContextText t = texte_contexte(c);
        EXPECT_FALSE(t.ok);
        EXPECT_TRUE(t.octets.empty());
        EXPECT_NE(t.message.find("saut de ligne"), std::string::npos);
    }
}

TEST(ContextFile, ParameterFileNameAlone) {
    struct Case {
        std::string bytes;
        const char* name; // nullptr: refused
    };
    const Case cases[] = {
        {"Demo.set\r\nrest", "Demo.set"},
        {"Demo.set\n", "Demo.set"},
        {"Demo.set", "Demo.set"},
        {"", nullptr},
        {"\r\n361\r\n", nullptr},
        {"/etc/x.set\r\n", nullptr},
        {"..\r\n", nullptr},
        {"a/b.set\r\n", nullptr},
    };
    for (const Case& c : cases) {
        const ContextParamName p = lecture_fichier_param(c.bytes);
        EXPECT_EQ(p.ok, c.name != nullptr) << c.bytes;
        if (c.name) {
            EXPECT_EQ(p.fichier_param, c.name);
        } else {
            EXPECT_FALSE(p.message.empty());
        }
    }
}
