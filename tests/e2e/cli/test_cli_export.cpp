// grivo-cli export run as a process: the holes of the SVG where `grivo-cli plan` puts them,
// the PDF pages, and the refusals.

#include "config/parameter_fields.h"
#include "score/punch_list.h"
#include "score/smf_builder.h"
#include "svg_rects.h"

#include "cli_run.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace grivo;
using grivo::test::CliRun;
using grivo::test::run_cli;

namespace {

// Short notes (single holes) of notes 60, 62 and 64, one a second, at 1 ms a tick.
std::string tune() {
    // With no tempo event the MIDI default of 500 ms a quarter applies, so 500 ticks to the
    // quarter make one tick last 1 ms.
    score::SmfBuilder b(0, 500);
    std::uint32_t wait = 1000;
    for (int n : {60, 62, 64}) {
        b.noteOn(wait, 1, n, 100).noteOff(40, 1, n);
        // The 40 ticks of the previous note plus 960 give 1000, so the notes start at 1000, 2000
        // and 3000 ms.
        wait = 960;
    }
    b.endOfTrack();
    return b.bytes();
}

struct CliExport : ::testing::Test {
    QTemporaryDir dir;
    QString midi;
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Set here and not in an initialiser, once the folder is known to exist. The temporary
        // stream below closes the file before a command reads it.
        midi = dir.filePath("air.mid");
        std::ofstream(midi.toStdString(), std::ios::binary) << tune();
    }
};

} // namespace

TEST_F(CliExport, SvgHolesLieWhereThePlanPutsThem) {
    const CliRun plan = run_cli({"plan", midi});
    ASSERT_EQ(plan.code, 0) << plan.err;
    const QString svg = dir.filePath("air.svg");
    const CliRun out = run_cli({"export", midi, "--svg", svg});
    ASSERT_EQ(out.code, 0) << out.err;
    EXPECT_EQ(out.out, svg.toStdString() + "\n");

    // Expected squares from the plan's own entries and the default scale: track x at
    // Position x 0.21 mm, a 3 mm punch centred half a step before its step, 10 mm margins.
    std::vector<QRectF> expected;
    std::istringstream lines(plan.out);
    for (std::string e; std::getline(lines, e);) {
        // Passes over stops, NTOF entries and the three closing texts, which have no square of
        // their own to expect.
        if (score::entry_keyword(e) != "NOTE") continue;
        const double step = score::entry_position(e);
        // The end step starts at column 19, after seven digits, five digits and the keyword with
        // their spaces. A start equal to the end means one punch stroke, so one square is enough
        // for the entry.
        ASSERT_EQ(step, score::entry_position(e.substr(19))) << "a single hole: " << e;
        // Going through an integer drops the leading zeros: "00060" becomes "60", the form
        // compared with the default notes.
        const std::string note = std::to_string(std::stoi(e.substr(8, 5)));
        // No track lies at a negative position, so -1 left after the loop means that none of the
        // 29 tracks plays the note, and the assertion stops the test there.
        double x = -1;
        for (int j = 1; j <= 29; ++j)
            if (config::default_note(j) == note) x = std::stod(config::default_position(j)) * 0.21;
        ASSERT_GE(x, 0) << note;
        // For step 74 the centre would be 73.5 x 0.83 = 61.005 mm. The next line turns a centre
        // into a top left corner: minus half the punch, plus the margin, here 69.505 mm.
        const double y = (step - 0.5) * 0.83;
        expected.emplace_back(x - 1.5 + 10, y - 1.5 + 10, 3, 3);
    }
    // Guards the comparison below: with no NOTE entry found, the loop over the holes would check
    // nothing.
    ASSERT_EQ(expected.size(), 3u);

    const test::SvgSheet sheet = test::read_svg_rects(svg);
    ASSERT_TRUE(sheet.ok);
    const std::vector<test::SvgRect> holes = test::outlines_of(sheet, "#ff0000");
    ASSERT_EQ(holes.size(), expected.size());
    // Squares are matched by index, so the SVG has to draw the holes in the order of the plan's
    // entries.
    for (std::size_t i = 0; i < holes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(holes[i].mm.x(), expected[i].x(), 0.06);
        EXPECT_NEAR(holes[i].mm.y(), expected[i].y(), 0.06);
        EXPECT_NEAR(holes[i].mm.width(), 3, 0.06);
        EXPECT_NEAR(holes[i].mm.height(), 3, 0.06);
    }

    // The same cut lines in DXF, and the kerf asked for on the command line.
    const QString dxf = dir.filePath("air.dxf");
    const CliRun d = run_cli({"export", midi, "--dxf", dxf, "--saignee", "0.2"});
    ASSERT_EQ(d.code, 0) << d.err;
    EXPECT_EQ(d.out, dxf.toStdString() + "\n");
    QFile f(dxf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The line ends on both sides restrict the count to POLYLINE standing alone on its line, so a
    // longer word that contains it is left out.
    EXPECT_EQ(text.count("\r\nPOLYLINE\r\n"), 4); // the outline and three openings
    EXPECT_TRUE(text.contains("AC1009"));
    EXPECT_EQ(run_cli({"export", midi, "--dxf", dxf, "--saignee", "-1"}).code, 2);
}

TEST_F(CliExport, HelpAndNoQtForListingAndPlan) {
    // Help that was asked for goes to standard output with code 0, whereas a wrong command prints
    // the usage on standard error with code 2.
    const CliRun help = run_cli({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Utilisation :"), std::string::npos);
    EXPECT_EQ(help.err, "");

    // The dynamic loader's own account of every library it maps (dlopen included).
    auto libraries = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C");
        // Makes the glibc loader write its library searches and initialisations to standard error,
        // mixed with what the program itself writes there.
        env.insert("LD_DEBUG", "libs");
        // Export must then succeed without a Qt platform named in its environment, as the exit
        // code check below requires.
        env.remove("QT_QPA_PLATFORM");
        env.remove("XDG_RUNTIME_DIR"); // no warning about it either
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral(GRIVO_BIN_DIR "/grivo-cli"), args);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
        // returns the text.
        EXPECT_TRUE(p.waitForFinished(test::kCliLimitMs));
        EXPECT_EQ(p.exitCode(), 0) << args.join(' ').toStdString();
        return QString::fromLocal8Bit(p.readAllStandardError());
    };
    const QString plan = libraries({"plan", midi});
    // Shows that the loader did report. Without this, the missing libQt6 on the next line would
    // also be true of an empty output. The libQt6Gui found for export plays the same part for the
    // name searched.
    EXPECT_NE(plan.indexOf("calling init: "), -1) << plan.left(400).toStdString(); // it reports
    EXPECT_EQ(plan.indexOf("libQt6"), -1) << plan.toStdString();
    const QString listing = libraries({"listing", midi});
    EXPECT_EQ(listing.indexOf("libQt6"), -1) << listing.toStdString();
    const QString drawn = libraries({"export", midi, "--svg", dir.filePath("x.svg")});
    EXPECT_NE(drawn.indexOf("libQt6Gui"), -1);
    EXPECT_EQ(drawn.indexOf("XDG_RUNTIME_DIR"), -1) << drawn.toStdString();
}

TEST_F(CliExport, PdfPagesAndRefusals) {
    const QString pdf = dir.filePath("air.pdf");
    const CliRun out = run_cli({"export", midi, "--pdf", pdf, "--page", "A3"});
    ASSERT_EQ(out.code, 0) << out.err;
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));

    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    // The codes tell the failures apart: 2 for arguments that do not fit together, 3 for a drawing
    // that cannot be written, 1 for a MIDI file that cannot be read.
    const Case cases[] = {
        {{"export", midi}, 2, "Utilisation :"},
        {{"export", midi, "--svg", "a.svg", "--pdf", "a.pdf"}, 2, "Utilisation :"},
        {{"export", midi, "--svg", "a.svg", "--page", "A5"}, 2, "Utilisation :"},
        {{"export", midi, "--svg", dir.filePath("absent/a.svg")}, 3, "Export impossible"},
        {{"export", dir.filePath("absent.mid"), "--svg", dir.filePath("b.svg")}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = run_cli(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // A MIDI file that cannot be read must not leave an empty or partial drawing behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("b.svg")));
}
