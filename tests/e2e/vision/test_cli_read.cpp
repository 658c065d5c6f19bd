// grivo-cli lire: books the program draws, scanned (clean, turned and compressed, in pieces),
// read by the command into a book file, and that file planned again: every hole of the drawn
// book on its track within one punch step, none added, none missing. Then the statuses of
// what cannot be read (1), refused (2) or written (3), nothing written but on success.

#include "../../qt/vision/book_pieces.h"

#include "cli_run.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iterator>
#include <map>

using namespace grivo;
using namespace grivo::test;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string rather than an error, so a missing book file shows up later, when its bytes are planned.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty braces stand for a default-made iterator, which marks the end of the stream.
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary: it is flushed and closed at the end of the statement, so the file is
// complete before a command is started on it. A failed write is not reported here.
void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

QStringList q(const std::vector<std::string>& texts) {
    QStringList out;
    for (const std::string& t : texts)
        out << QString::fromStdString(t);
    return out;
}

// The default settings with one field changed. The tune of the bridged book is made from the scale
// of these same settings, so the two must be changed together.
SetValues bridged() {
    SetValues s = default_set();
    s["PontY"] = "2";
    return s;
}

// 5 s of music (about 330 mm), with bridges and without, folds every 150 mm.
const DrawnBook& book(bool bridges) {
    // Both books are drawn at the first call, whichever is asked for, and kept for the whole
    // process, so the returned reference stays valid across tests. The folders are declared before
    // the books and are therefore destroyed after them.
    static QTemporaryDir a, b;
    static const DrawnBook with =
        drawn_book(a.path().toStdString(), tune(scale_of(bridged()), 5, 1), bridged(), 150);
    static const DrawnBook without =
        drawn_book(b.path().toStdString(), tune(scale_of(default_set()), 5, 1), default_set(), 150);
    return bridges ? with : without;
}

// The punch steps of each track, in the order along it.
std::map<int, std::vector<long>> holes_by_track(const score::BookGeometry& g) {
    // punches_by_track holds indices into punches, not punches. A track without a punch gets no
    // entry, so the size of the map is the number of tracks that have holes.
    std::map<int, std::vector<long>> out;
    for (const std::size_t i : g.punches_by_track)
        out[g.punches[i].track].push_back(g.punches[i].step);
    return out;
}

// Each test gets a new fixture and so a folder of its own: files with the same name in two tests
// cannot meet.
class CliRead : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string path(const std::string& name) const {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    // Writes the settings the book was drawn with, so that the command reads the scan by the same
    // scale. The name is fixed: a second call replaces the first file.
    std::string set_of(const DrawnBook& d) {
        const std::string set = path("Orgue.set");
        EXPECT_TRUE(write_file(QString::fromStdString(set), set_file_bytes(d.fields)));
        return set;
    }
    // Saves the images as pli1, pli2 and so on, and returns the paths in the order of the images,
    // which is the order the command receives them in. A later scan with the same extension
    // overwrites the files of an earlier one.
    std::vector<std::string> written(const std::vector<std::vector<unsigned char>>& images,
                                     const std::string& ext = ".png") {
        std::vector<std::string> paths;
        for (std::size_t k = 0; k < images.size(); ++k) {
            paths.push_back(path("pli" + std::to_string(k + 1) + ext));
            write_bytes(paths.back(), std::string(images[k].begin(), images[k].end()));
        }
        return paths;
    }
    QTemporaryDir dir;
};

using Images = std::vector<std::vector<unsigned char>>;

// One way of scanning a book. The images are made by a function, so a scan is drawn when its turn
// comes in the loop and not when the table is built.
struct Scan {
    const char* name;
    bool bridges;
    // The images of the drawn book, in its order.
    std::function<Images(const DrawnBook&)> images;
    // Has to agree with the encoding that images produces, since it becomes the extension of the
    // files.
    const char* ext;
};

const Scan kScans[] = {
    {"propre, 150 dpi", true,
     [](const DrawnBook& d) {
         return Images{encoded(print(d, score::PageFormat::Long, 0, 150).grey, ".png")};
     },
     ".png"},
    {"tourné de 3°, JPEG qualité 60, 300 dpi", false,
     [](const DrawnBook& d) {
         return Images{jpeg(turned_by(print(d, score::PageFormat::Long, 0, 300).grey, 3), 60)};
     },
     ".jpg"},
    {"en 3 morceaux, le deuxième tourné de 4°", true,
     [](const DrawnBook& d) {
         Images out;
         for (const cv::Mat& m : pieces(d, 3, 30, 150, {0, 4}))
             out.push_back(encoded(m, ".png"));
         return out;
     },
     ".png"},
};

} // namespace

// The reference is the geometry of the drawn book, not the notes of the tune: the file read is
// planned with the same settings, and the two geometries are compared track by track.
TEST_F(CliRead, TheBookReadReplansToTheDrawnHoles) {
    for (const Scan& scan : kScans) {
        const DrawnBook& d = book(scan.bridges);
        const std::string set = set_of(d);
        const std::string out = path("livre.mid");
        // The scans share this output name. Without the removal, a run that wrote nothing could
        // pass on the book left by the scan before it. Removing an absent file, as on the first
        // pass, is not an error.
        std::filesystem::remove(out);
        const std::vector<std::string> images = written(scan.images(d), scan.ext);
        std::vector<std::string> args = {"lire"};
        args.insert(args.end(), images.begin(), images.end());
        args.insert(args.end(), {"--parametres", set, "--midi", out});
        const CliRun r = run_cli(q(args));
        // Fatal, because what follows needs the written book; the scans after a failing one are
        // then not run.
        ASSERT_EQ(r.code, 0) << scan.name << ": " << r.err;
        // Standard output carries the path of the book and nothing more, while the counts go to
        // standard error.
        EXPECT_EQ(r.out, out + "\n") << scan.name;
        EXPECT_NE(r.err.find(" ouvertures lues ("), std::string::npos) << scan.name << r.err;
        // The text before the 0 pins the whole number: "), 10 douteuses" does not match.
        EXPECT_NE(r.err.find(" trous), 0 douteuse"), std::string::npos) << scan.name << r.err;

        // The book file planned again, as `grivo-cli plan` plans it.
        QTemporaryDir again;
        // Planned with the settings of the drawn book, so a difference in the holes comes from the
        // book file and not from other parameters.
        const DrawnBook back = drawn_book(again.path().toStdString(), file_bytes(out), d.fields);
        const CliRun plan = run_cli(
            {"plan", QString::fromStdString(out), "--parametres", QString::fromStdString(set)});
        ASSERT_EQ(plan.code, 0) << scan.name << ": " << plan.err;
        std::string listed;
        for (const std::string& e : back.plan.punch_list.entries())
            listed += e + "\n";
        // Compares the start of the output alone, as more may follow the list. An output shorter
        // than the list gives a shorter substring and fails.
        EXPECT_EQ(plan.out.substr(0, listed.size()), listed) << scan.name;

        const auto drawn = holes_by_track(d.geometry), read = holes_by_track(back.geometry);
        std::size_t holes = 0, exact = 0;
        for (const auto& [track, steps] : drawn) {
            holes += steps.size();
            const auto found = read.find(track);
            ASSERT_TRUE(found != read.end()) << scan.name << ": piste " << track;
            // Equal counts are needed before the loop below, which pairs the holes by rank and
            // indexes both lists with the same k.
            ASSERT_EQ(found->second.size(), steps.size())
                << scan.name << ": piste " << track << "\n"
                << ::testing::PrintToString(steps) << "\n"
                << ::testing::PrintToString(found->second);
            for (std::size_t k = 0; k < steps.size(); ++k) {
                // One step of tolerance either way: for a hole drawn at step 120, 119 to 121 pass
                // and 122 fails.
                EXPECT_LE(std::abs(found->second[k] - steps[k]), 1)
                    << scan.name << ": piste " << track << ", trou " << k + 1;
                // The comparison adds 1 when the steps are equal; the total is printed for
                // information and not checked.
                exact += found->second[k] == steps[k];
            }
        }
        // Each drawn track was found above, so equal sizes mean that the book read has no track of
        // its own.
        EXPECT_EQ(read.size(), drawn.size()) << scan.name << ": pistes en trop";
        // Keeps the comparison from passing on a nearly empty book, where there would be little to
        // get wrong.
        EXPECT_GT(holes, 300u) << scan.name;
        std::printf("%-42s %zu / %zu trous exacts\n", scan.name, exact, holes);
    }
}

TEST_F(CliRead, WhatCannotBeReadRefusedOrWrittenNothingWritten) {
    const DrawnBook& d = book(true);
    const std::string set = set_of(d);
    const cv::Mat scan = print(d, score::PageFormat::Long, 0, 150).grey;
    const std::vector<unsigned char> png = encoded(scan, ".png");
    const std::string good = path("bon.png");
    write_bytes(good, std::string(png.begin(), png.end()));
    write_bytes(path("texte.png"), "ceci n'est pas une image\n");
    // The first half of the file keeps the PNG signature, so it is recognised as a PNG and
    // reported as cut short, unlike the text file above.
    write_bytes(path("coupe.png"), std::string(png.begin(), png.begin() + png.size() / 2));
    // A valid image of one even grey: it can be decoded but shows no book, hence status 2 and not
    // 1.
    const std::vector<unsigned char> blank =
        encoded(cv::Mat(600, 400, CV_8U, cv::Scalar(230)), ".png");
    write_bytes(path("vide.png"), std::string(blank.begin(), blank.end()));
    // Two pieces that overlap by 12 mm: too little to be joined.
    std::vector<std::string> short_overlap;
    for (const cv::Mat& m : pieces(d, 2, 12, 150)) {
        // The name is built before the path is added, so the numbers start at 1: court1.png, then
        // court2.png, the names the joining message must quote.
        short_overlap.push_back(path("court" + std::to_string(short_overlap.size() + 1) + ".png"));
        cv::imwrite(short_overlap.back(), m);
    }
    const std::string out = path("livre.mid");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    // Each case is meant to fail for one reason, and its text must appear in standard error.
    // Status 2 covers both wrong arguments and images that were decoded but not accepted.
    const Case cases[] = {
        {"pas une image", {"lire", path("texte.png"), "--midi", out}, 1, "Image illisible"},
        {"PNG tronqué", {"lire", path("coupe.png"), "--midi", out}, 1, "fichier PNG tronqué"},
        {"fichier absent", {"lire", path("absent.png"), "--midi", out}, 1, "absent.png"},
        {"sans carton", {"lire", path("vide.png"), "--midi", out}, 2, "vide.png"},
        {"jonction impossible",
         {"lire", short_overlap[0], short_overlap[1], "--midi", out},
         2,
         "Jonction impossible entre l'image 1 (court1.png) et l'image 2 (court2.png), vers "},
        {"une image sur deux illisible",
         {"lire", good, path("texte.png"), "--midi", out},
         1,
         "Image 2 (texte.png) : "},
        {"sens inconnu",
         {"lire", good, "--sens", "debut-en-travers", "--midi", out},
         2,
         "Valeur incorrecte pour --sens : debut-en-travers (debut-en-haut, debut-en-bas, "
         "debut-a-gauche ou debut-a-droite)"},
        {"sans sortie", {"lire", good}, 2, "Sortie manquante : --midi"},
        {"sans image", {"lire", "--midi", out}, 2, "Image manquante"},
        {"option d'une autre commande",
         {"lire", good, "--transposition", "2", "--midi", out},
         2,
         "Option inconnue : --transposition"},
        {"paramètres absents",
         {"lire", good, "--parametres", path("absent.set"), "--midi", out},
         2,
         "impossible de lire le fichier de paramètres"},
        {"sortie impossible",
         {"lire", good, "--parametres", set, "--midi", path("absent/livre.mid")},
         3,
         "impossible d'écrire le fichier"},
    };
    for (const Case& c : cases) {
        const CliRun r = run_cli(q(c.args));
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;
        // The cases share this path and nothing removes it between them, so a file written by one
        // case would also fail the cases that follow.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out))) << c.name;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("absent/livre.mid"))));
    }
    // A refused argument shows the command's options.
    const CliRun refused = run_cli({"lire", QString::fromStdString(good)});
    EXPECT_NE(refused.err.find("--sens debut-en-haut|"), std::string::npos) << refused.err;

    // Read the other way round, the same scan gives another book, written.
    const CliRun other =
        run_cli(q({"lire", good, "--sens", "debut-en-bas", "--parametres", set, "--midi", out}));
    // The success comes last because it creates the output file that the cases above require to be
    // absent.
    EXPECT_EQ(other.code, 0) << other.err;
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(out)));
}

// Help is a success even for lire without an image, which is otherwise refused with status 2. It
// must not offer --transposition, which the command rejects.
TEST(CliReadHelp, TheCommandAndItsOptions) {
    const CliRun all = run_cli({"--help"});
    EXPECT_EQ(all.code, 0);
    EXPECT_NE(all.out.find("grivo-cli lire IMAGE..."), std::string::npos) << all.out;
    const CliRun one = run_cli({"lire", "--help"});
    EXPECT_EQ(one.code, 0);
    for (const char* option : {"--parametres FICHIER.set", "--midi LIVRE.mid", "--sens "})
        EXPECT_NE(one.out.find(option), std::string::npos) << option << "\n" << one.out;
    EXPECT_EQ(one.out.find("--transposition"), std::string::npos) << one.out;
}

// Only the reading program loads OpenCV: the other commands and the window load the core alone.
TEST(CliReadLibraries, OpenCvInTheReadingProgramAlone) {
    // Returns both output streams joined, so the searches below do not depend on which one the
    // loader writes to. The exit status is not checked.
    const auto mapped = [](const QString& program, const QStringList& args, bool run) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C");
        // Running, the loader's account of every library it maps (dlopen included); else the
        // libraries the program needs, as ldd lists them, without running it.
        env.insert(run ? "LD_DEBUG" : "LD_TRACE_LOADED_OBJECTS", run ? "libs" : "1");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(GRIVO_BIN_DIR "/") + program, args);
        EXPECT_TRUE(p.waitForFinished(kCliLimitMs));
        return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    };
    const QString help = mapped("grivo-cli", {"--help"}, true);
    // Shows that the loader's trace was captured: without it, the missing libopencv below would
    // also hold for an empty output.
    EXPECT_NE(help.indexOf("calling init: "), -1) << help.left(400).toStdString();
    EXPECT_EQ(help.indexOf("libopencv"), -1) << help.toStdString();
    // The image need not exist: the test looks for the library being loaded, not for a successful
    // reading.
    const QString reading = mapped("grivo-cli", {"lire", "absent.png", "--midi", "x.mid"}, true);
    EXPECT_NE(reading.indexOf("libopencv_imgcodecs"), -1) << reading.left(400).toStdString();
    for (const char* program : {"grivo-cli", "grivo", "grivo-cli-export"}) {
        const QString needed = mapped(program, {}, false);
        // The same control for the list of needed libraries. grivo-cli is among the programs, so
        // lire may bring OpenCV in while running but must not be linked to it.
        EXPECT_NE(needed.indexOf("libc.so"), -1) << program << needed.toStdString();
        EXPECT_EQ(needed.indexOf("libopencv"), -1) << program << needed.toStdString();
    }
}
