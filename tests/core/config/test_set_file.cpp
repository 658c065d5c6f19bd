/*
 * Tests the parameter file from its text form to its reading from disk. write_set produces the
 * lines in the fixed order of set_layout, split_lines cuts the bytes again, and read_set_lines
 * turns them into assignments, stopping at the first line it refuses. A field is known only by its
 * line number, so one line too many or too few would shift the fields after it. The tests mostly
 * start from the default set and change one line or one field.
 */
#include "app/regular_file.h"
#include "config/parameter_fields.h"
#include "config/set_file.h"

#include "../support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>

using namespace grivo::config;

namespace {

using Fields = std::map<std::string, std::string>;

// The design-time set: every stored field at its default, the scale at its defaults.
Fields default_fields() {
    Fields f;
    for (const auto& info : parameter_fields())
        if (info.stored) f[info.name] = info.defaultText;
    for (int i = 1; i <= kTrackCount; ++i) {
        f["Note(" + std::to_string(i) + ")"] = default_note(i);
        f["Position(" + std::to_string(i) + ")"] = default_position(i);
    }
    return f;
}

std::string write(const Fields& f, std::int32_t reserve = 0) {
    // at() throws for a name the map lacks, so a layout naming an unknown field fails the test
    // instead of writing an empty line. reserve_param is not in the map: its value is passed
    // apart.
    return write_set([&f](const std::string& name) { return f.at(name); }, reserve);
}

std::vector<std::string> default_lines() {
    return split_lines(write(default_fields()));
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pointer goes into r.assignments, so it is valid only as long as r lives and is unchanged.
const SetAssignment* find(const SetReadResult& r, const std::string& field) {
    for (const auto& a : r.assignments)
        if (a.field == field) return &a;
    return nullptr;
}

} // namespace

TEST(SetFile, WriteThenReadGivesBackEveryStoredField) {
    // Options alternate between "1" and "0" along the map, and the second pass swaps them, so each
    // option is tried with both values.
    for (bool flip : {false, true}) {
        Fields f = default_fields();
        int n = 0;
        for (auto& [name, text] : f) {
            const bool option = find_field(name) && find_field(name)->kind == FieldKind::Option;
            // Note(i) and Position(i) are not found by find_field and so count as texts. The
            // spaces around the value show that reading does not trim them.
            text = option ? ((n % 2 == 0) != flip ? "1" : "0") : " v" + std::to_string(n) + " ";
            ++n;
        }
        const SetReadResult r = read_set_lines(split_lines(write(f, -123)));
        ASSERT_TRUE(r.complete()) << r.stoppedAtLine;

        Fields back;
        // Some fields stand on two lines of the file, but reading must assign each one once:
        // emplace gives false for a second assignment.
        for (const auto& a : r.assignments)
            EXPECT_TRUE(back.emplace(a.field, a.text).second);
        EXPECT_EQ(back.at("reserve_param"), "-123");
        // f never held this entry, so it must go before the two maps are compared.
        back.erase("reserve_param");
        EXPECT_EQ(back, f);
    }
}

TEST(SetFile, LayoutCoversEveryStoredFieldAndTrack) {
    const auto& layout = set_layout();
    ASSERT_EQ(layout.size(), static_cast<std::size_t>(kSetLineCount));
    std::set<std::string> inFile;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        EXPECT_EQ(layout[i].line, static_cast<int>(i) + 1);
        // The set merges the fields that are written on two lines, which lets it be compared with
        // the plain list of names.
        inFile.insert(layout[i].field);
    }
    std::set<std::string> expected = {"reserve_param"};
    for (const auto& [name, text] : default_fields())
        expected.insert(name);
    EXPECT_EQ(inFile, expected);
    EXPECT_EQ(layout[21].field, "Note(1)");
    EXPECT_EQ(layout[130].field, "Position(55)");
    EXPECT_EQ(layout[134].field, "Note(56)");
    EXPECT_EQ(layout[149].field, "Position(63)");
}

TEST(SetFile, DefaultFileMatchesTheReferenceBytes) {
    const std::string bytes = write(default_fields());
    EXPECT_EQ(bytes, read_file(GRIVO_TEST_DATA "/set/default.set"));

    const auto lines = split_lines(bytes);
    ASSERT_EQ(lines.size(), 163u);
    // split_lines adds no entry for the final line end, so this empty entry is a line that was
    // really written.
    EXPECT_EQ(lines[162], "");
    EXPECT_EQ(lines[16], "29");
    EXPECT_EQ(lines[17], "29");
    EXPECT_EQ(lines[131], " 1"); // Demipas
    EXPECT_EQ(lines[132], " 0"); // reserve_param

    Fields f = default_fields();
    f["Check1"] = "1";
    const auto withCheck1 = split_lines(write(f));
    // Check1 also has two lines, 151 and 162, and both must carry the new value.
    EXPECT_EQ(withCheck1[150], " 1");
    EXPECT_EQ(withCheck1[161], " 1");
}

TEST(SetFile, LineBreaksInATextDoNotShiftTheLayout) {
    Fields f = default_fields();
    // The breaks are dropped, not replaced by a space, and the file keeps its 163 lines.
    f["Text3"] = "a\r\nb";
    const auto lines = split_lines(write(f));
    ASSERT_EQ(lines.size(), 163u);
    EXPECT_EQ(lines[0], "ab");
}

TEST(SetFile, ReadingStopsAtTheFailingLine) {
    struct Case {
        const char* what;
        int line;         // line to change, 0: none
        const char* text; // its new text
        std::size_t keep; // lines kept, 0: all
        int stoppedAt;
        const char* lastField;
    };
    const Case cases[] = {
        {"100 lines", 0, "", 100, 101, "Note(40)"},
        {"empty line 160", 160, "", 0, 160, "Dist_cartons"},
        {"line 160 not whole", 160, "1.0", 0, 160, "Dist_cartons"},
        {"grey option", 152, " 2", 0, 152, "Position(63)"},
        {"negative option", 132, "-1", 0, 132, "Position(55)"},
        {"option rounds to 2", 162, "1.5", 0, 162, "dcycle_pwm"},
    };
    for (const auto& c : cases) {
        auto lines = default_lines();
        if (c.line) lines[c.line - 1] = c.text;
        if (c.keep) lines.resize(c.keep);
        const SetReadResult r = read_set_lines(lines);
        EXPECT_EQ(r.stoppedAtLine, c.stoppedAt) << c.what;
        EXPECT_FALSE(r.complete()) << c.what;
        // back() on an empty vector is undefined, so the test stops here first.
        ASSERT_FALSE(r.assignments.empty()) << c.what;
        EXPECT_EQ(r.assignments.back().field, c.lastField) << c.what;
        EXPECT_LT(r.assignments.back().line, c.stoppedAt) << c.what;
    }
}

TEST(SetFile, LineReadingRules) {
    struct Case {
        int line;
        const char* text;
        const char* field;
        const char* value;
    };
    const Case cases[] = {
        {157, "", "Text17", "6"},
        {157, "8", "Text17", "8"},
        {133, " 7", "reserve_param", "7"},
        {133, "6.5", "reserve_param", "6"},
        {133, "-7.5", "reserve_param", "-8"},
        {133, "abc", "reserve_param", "0"},
        {153, "0.6", "Check3", "1"},
        {153, "abc", "Check3", "0"},
        {160, " 1 ", "valid_pwm", "1"},
        {16, "3", "AdressePort", "3"},
        {17, "12", "NBTouches", "12"},
        {18, "99", "NBTouches", "29"},
        {151, " 1", "Check1", "0"},
        {162, " 1", "Check1", "1"},
        {1, "  x y ", "Text3", "  x y "},
    };
    for (const auto& c : cases) {
        auto lines = default_lines();
        lines[c.line - 1] = c.text;
        const SetReadResult r = read_set_lines(lines);
        EXPECT_TRUE(r.complete()) << c.line << " " << c.text;
        const SetAssignment* a = find(r, c.field);
        ASSERT_NE(a, nullptr) << c.field;
        EXPECT_EQ(a->text, c.value) << c.line << " '" << c.text << "'";
    }
}

TEST(SetFile, SplitLines) {
    using V = std::vector<std::string>;
    EXPECT_EQ(split_lines("a\r\nb\nc"), (V{"a", "b", "c"}));
    EXPECT_EQ(split_lines("a\r\n\r\n"), (V{"a", ""}));
    EXPECT_EQ(split_lines(" 1\r\n\n x"), (V{" 1", "", " x"}));
    EXPECT_EQ(split_lines(""), V{});
    // A run of CRs right before an LF is one line end with it. A CR not followed that way ends a
    // line by itself, so two in a row leave an empty line between them.
    EXPECT_EQ(split_lines("a\r\r\nb\r\r\r\n"), (V{"a", "b"}));
    EXPECT_EQ(split_lines("a\rb\r\rc\r"), (V{"a", "b", "", "c"}));
    EXPECT_EQ(split_lines("a\r\nb\rc\nd"), (V{"a", "b", "c", "d"}));
}

// The same file with every line end written another way reads the same, and no field keeps a
// CR (with CR CR LF it used to keep one in every field: PontY "0\r" is then no number).
TEST(SetFile, EveryLineEndReadsTheSame) {
    Fields f = default_fields();
    f["PontY"] = "2";
    f["Check4"] = "1";
    const std::string crlf = write(f);
    const SetReadResult expected = read_set_lines(split_lines(crlf));
    ASSERT_TRUE(expected.complete());
    for (const std::string end : {"\n", "\r", "\r\r\n"}) {
        std::string bytes;
        // split_lines has removed the original line ends, so each line gets exactly the one under
        // test.
        for (const std::string& line : split_lines(crlf))
            bytes += line + end;
        const SetReadResult r = read_set_lines(split_lines(bytes));
        EXPECT_TRUE(r.complete()) << testing::PrintToString(end) << " " << r.stoppedAtLine;
        // The loop below indexes both lists with the same i, so their sizes must agree first.
        ASSERT_EQ(r.assignments.size(), expected.assignments.size()) << testing::PrintToString(end);
        for (std::size_t i = 0; i < r.assignments.size(); ++i) {
            EXPECT_EQ(r.assignments[i].field, expected.assignments[i].field);
            EXPECT_EQ(r.assignments[i].text, expected.assignments[i].text)
                << testing::PrintToString(end) << " " << r.assignments[i].field;
        }
    }
}

TEST(SetFile, OnlyARegularFileIsRead) {
    const TempFolder folder;
    const std::string set = folder.file("orgue.set");
    {
        // The inner block closes the stream, which flushes the file before it is read.
        std::ofstream out(set, std::ios::binary);
        out << write(default_fields());
    }
    const ParameterFileRead ok = read_parameter_file(set);
    EXPECT_TRUE(ok.ok) << ok.why;
    EXPECT_TRUE(ok.set.complete());

    const std::string fifo = folder.file("tube.set");
    // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero never ends,
    // so a reader that did not check the file type would hang here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* why;
    };
    const Case cases[] = {{folder.path().string(), "c'est un dossier"},
                          {fifo, "ce n'est pas un fichier ordinaire"},
                          {"/dev/zero", "ce n'est pas un fichier ordinaire"},
                          {folder.file("absent.set"), "fichier introuvable"}};
    for (const Case& c : cases) {
        const ParameterFileRead r = read_parameter_file(c.path);
        EXPECT_FALSE(r.ok) << c.path;
        EXPECT_EQ(r.why, c.why) << c.path;
        EXPECT_TRUE(r.set.assignments.empty()) << c.path;
    }
}

TEST(SetFile, AtMostWhatAParameterFileHoldsIsRead) {
    const TempFolder folder;
    const std::string big = folder.file("gros.set");
    {
        std::ofstream out(big, std::ios::binary);
        // A whole set comes first and the filler after it, so cutting the file at the limit loses
        // only filler.
        out << write(default_fields()) << std::string(2 * kSetFileMostBytes, 'x');
    }
    const grivo::FileBytes bytes = grivo::read_regular_file(big, kSetFileMostBytes);
    ASSERT_TRUE(bytes.ok);
    // A file over the limit is cut at exactly that size and still reported as ok, not refused.
    EXPECT_EQ(bytes.bytes.size(), kSetFileMostBytes);
    EXPECT_TRUE(read_parameter_file(big).set.complete());
}

TEST(SetFile, AssignedTextIsWhatTheReadGivesAField) {
    auto lines = default_lines();
    lines[16] = "31"; // NBTouches, first copy
    lines[17] = "12"; // its second copy is not read
    const SetReadResult whole = read_set_lines(lines);
    EXPECT_EQ(assigned_text(whole, "NBTouches"), "31");
    EXPECT_EQ(assigned_text(whole, "Nothing"), std::nullopt);
    lines.resize(16); // stops before NBTouches: the field keeps its value
    EXPECT_EQ(assigned_text(read_set_lines(lines), "NBTouches"), std::nullopt);
}
