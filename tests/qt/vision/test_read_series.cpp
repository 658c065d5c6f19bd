// Long books the program draws, scanned in pieces that overlap (one piece turned on the glass,
// one scanned darker) or photographed fold by fold, read as a series: the book they make has
// every opening of the drawn book on its track within one punch step, none missing, none
// added, each seen twice counted once; a join that cannot be made is named.

#include "book_pieces.h"
#include "photo_book.h"
#include "vision/series.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

using namespace grivo;
using namespace grivo::test;

namespace {

SetValues bridged() {
    SetValues s = default_set();
    s["PontY"] = "2";
    return s;
}

// 5 s of music (about 330 mm) and 20 s (about 1.25 m), folds every 150 mm.
const DrawnBook& short_book() {
    static QTemporaryDir dir;
    static const DrawnBook d =
        drawn_book(dir.path().toStdString(), tune(scale_of(bridged()), 5, 1), bridged(), 150);
    return d;
}

const DrawnBook& long_book() {
    static QTemporaryDir dir;
    static const DrawnBook d =
        drawn_book(dir.path().toStdString(), tune(scale_of(bridged()), 20, 1), bridged(), 150);
    return d;
}

// Another tune of 20 s, with a rest of more than 30 mm after its first metre.
const DrawnBook& resting_book() {
    static QTemporaryDir dir;
    static const DrawnBook d =
        drawn_book(dir.path().toStdString(), tune(scale_of(bridged()), 20, 6), bridged(), 150);
    return d;
}

// The images written as PNG files in `dir`, named piece1.png ...
std::vector<std::string> written(const QTemporaryDir& dir, const std::vector<cv::Mat>& images,
                                 const std::string& stem = "piece") {
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < images.size(); ++k) {
        const std::string path =
            dir.filePath(QString::fromStdString(stem + std::to_string(k + 1) + ".png"))
                .toStdString();
        cv::imwrite(path, images[k]);
        paths.push_back(path);
    }
    return paths;
}

void expect_read_right(const DrawnBook& d, const vision::SeriesReading& s,
                       const std::string& what) {
    ASSERT_TRUE(s.book.ok()) << what << ": " << s.book.refus;
    const Verdict v = judge(openings_on(d, whole_book(d)), s.book);
    std::printf("%-44s %s\n", what.c_str(), v.text().c_str());
    EXPECT_TRUE(v.missing.empty() && v.added.empty())
        << what << ": manquants " << ::testing::PrintToString(v.missing) << ", en trop "
        << ::testing::PrintToString(v.added);
    EXPECT_EQ(v.within, v.drawn) << what;
    EXPECT_TRUE(s.book.doubtful.empty()) << what << ": " << s.book.doubtful.size() << " douteux";
    // Each opening once: as many as the drawn book has, and the holes its plan punches.
    EXPECT_EQ(s.book.openings.size(), d.geometry.openings.size()) << what;
    for (const vision::Join& j : s.joins)
        EXPECT_GE(j.overlap_mm, vision::kLeastOverlapMm - 1) << what;
}

} // namespace

// Three to twenty pieces overlapping by 22 to 30 mm, the second turned by 4 degrees, the
// third scanned darker.
TEST(ReadSeries, PiecesOfABookMadeOne) {
    QTemporaryDir dir;
    const struct {
        const DrawnBook* book;
        int n;
        double overlap;
        const char* what;
    } cases[] = {
        {&short_book(), 3, 22, "3 morceaux"},
        {&short_book(), 8, 22, "8 morceaux"},
        {&long_book(), 12, 22, "12 morceaux d'un livre de 1,25 m"},
        {&long_book(), 20, 30, "20 morceaux d'un livre de 1,25 m"},
    };
    for (const auto& c : cases) {
        std::vector<cv::Mat> images = pieces(*c.book, c.n, c.overlap, 150, {0, 4});
        images[2].convertTo(images[2], -1, 0.7, 0); // darker
        const vision::SeriesReading s = vision::read_series(
            written(dir, images), c.book->instrument, vision::Sens::DebutEnHaut);
        expect_read_right(*c.book, s, c.what);
        ASSERT_EQ(s.offsets.size(), static_cast<std::size_t>(c.n));
        EXPECT_EQ(s.offsets[0], 0);
    }
}

// The same book read whole and in pieces: the same notes, the same holes punched.
TEST(ReadSeries, SameBookAsReadWhole) {
    QTemporaryDir dir;
    const DrawnBook& d = short_book();
    const Printed p = print(d, score::PageFormat::Long, 0, 150);
    const std::string path = dir.filePath("entier.png").toStdString();
    cv::imwrite(path, p.grey);
    const vision::Reading whole = vision::read_book(path, d.instrument, vision::Sens::DebutEnHaut);
    ASSERT_TRUE(whole.ok()) << whole.refus;
    const vision::SeriesReading s = vision::read_series(written(dir, pieces(d, 5, 25, 150)),
                                                        d.instrument, vision::Sens::DebutEnHaut);
    ASSERT_TRUE(s.book.ok()) << s.book.refus;
    ASSERT_EQ(s.book.notes.size(), whole.notes.size());
    for (std::size_t k = 0; k < whole.notes.size(); ++k) {
        EXPECT_EQ(s.book.notes[k].track, whole.notes[k].track) << k;
        EXPECT_EQ(s.book.notes[k].first, whole.notes[k].first) << k;
        EXPECT_EQ(s.book.notes[k].last, whole.notes[k].last) << k;
    }
    EXPECT_EQ(s.book.punches, whole.punches);
    EXPECT_EQ(s.book.counts_text(), whole.counts_text());
    EXPECT_TRUE(s.book.start_seen);
    EXPECT_NEAR(s.book.length_mm, whole.length_mm, 2);
    ASSERT_EQ(s.book.folds.size(), 2u);
    EXPECT_NEAR(s.book.folds[0].y_mm, 150, 1);
    EXPECT_NEAR(s.book.folds[1].y_mm, 300, 1);
}

// A join that cannot be made: pieces overlapping by less than 20 mm, a piece out of order.
// The reading stops with the two images named and the place along the book, and no book.
TEST(ReadSeries, JoinThatCannotBeMadeIsNamed) {
    QTemporaryDir dir;
    const DrawnBook& d = long_book();
    {
        const vision::SeriesReading s = vision::read_series(
            written(dir, pieces(d, 6, 14, 150), "court"), d.instrument, vision::Sens::DebutEnHaut);
        EXPECT_EQ(s.book.echec, vision::Echec::Jonction);
        EXPECT_EQ(s.failed, 0);
        EXPECT_EQ(s.book.refus.rfind("Jonction impossible entre l'image 1 (court1.png) et "
                                     "l'image 2 (court2.png), vers ",
                                     0),
                  0u)
            << s.book.refus;
        EXPECT_NE(s.book.refus.find(" mm du début du livre : "), std::string::npos);
        EXPECT_TRUE(s.book.openings.empty());
        EXPECT_TRUE(s.book.notes.empty());
    }
    {
        std::vector<std::string> paths = written(dir, pieces(d, 6, 25, 150), "pli");
        std::swap(paths[3], paths[4]);
        const vision::SeriesReading s =
            vision::read_series(paths, d.instrument, vision::Sens::DebutEnHaut);
        EXPECT_EQ(s.book.echec, vision::Echec::Jonction);
        EXPECT_EQ(s.failed, 2);
        EXPECT_EQ(s.book.refus.rfind("Jonction impossible entre l'image 3 (pli3.png) et "
                                     "l'image 4 (pli5.png), vers ",
                                     0),
                  0u)
            << s.book.refus;
        // Where the third image ends along the book: about three pieces less two overlaps.
        const double each = (d.drawn.extent_mm + 5 * 25) / 6;
        const double at = std::stod(s.book.refus.substr(s.book.refus.find(", vers ") + 7));
        EXPECT_NEAR(at, 3 * each - 2 * 25, 3) << s.book.refus;
        EXPECT_TRUE(s.book.openings.empty());
    }
}

// Pieces joined where the music rests: the 22 mm both show hold too few holes to tell where
// one follows the other.
TEST(ReadSeries, JoinOverARestIsNamed) {
    QTemporaryDir dir;
    const DrawnBook& d = resting_book();
    const vision::SeriesReading s = vision::read_series(written(dir, pieces(d, 20, 22, 150)),
                                                        d.instrument, vision::Sens::DebutEnHaut);
    EXPECT_EQ(s.book.echec, vision::Echec::Jonction);
    EXPECT_EQ(s.failed, 16);
    EXPECT_EQ(s.book.refus,
              "Jonction impossible entre l'image 17 (piece17.png) et l'image 18 (piece18.png), "
              "vers 1049 mm du début du livre : trop peu de trous dans les 20 derniers "
              "millimètres de l'image 17 pour les retrouver dans l'image 18");
}

// An image of the series that cannot be read stops the reading, named with its reason.
TEST(ReadSeries, ImageThatCannotBeReadIsNamed) {
    QTemporaryDir dir;
    const DrawnBook& d = short_book();
    std::vector<std::string> paths = written(dir, pieces(d, 3, 25, 150));
    const std::string blank = dir.filePath("vide.png").toStdString();
    cv::imwrite(blank, cv::Mat(600, 400, CV_8U, cv::Scalar(128)));
    paths[1] = blank;
    const vision::SeriesReading s =
        vision::read_series(paths, d.instrument, vision::Sens::DebutEnHaut);
    EXPECT_EQ(s.book.echec, vision::Echec::Carton);
    EXPECT_EQ(s.failed, 1);
    EXPECT_EQ(s.book.refus.rfind("Image 2 (vide.png) : Aucun carton trouvé", 0), 0u)
        << s.book.refus;

    paths[1] = dir.filePath("absente.png").toStdString();
    const vision::SeriesReading t =
        vision::read_series(paths, d.instrument, vision::Sens::DebutEnHaut);
    EXPECT_EQ(t.book.echec, vision::Echec::Image);
    EXPECT_EQ(t.book.refus.rfind("Image 2 (absente.png) : ", 0), 0u) << t.book.refus;

    const vision::SeriesReading none =
        vision::read_series({}, d.instrument, vision::Sens::DebutEnHaut);
    EXPECT_EQ(none.book.echec, vision::Echec::Image);
    EXPECT_EQ(none.book.refus, "Aucune image à lire");
}

// The caller is told of each image on its own thread, in order, while two are read at a time;
// a stop asked for from the first report ends the reading with no book.
TEST(ReadSeries, ProgressOnTheCallersThreadAndStop) {
    QTemporaryDir dir;
    const DrawnBook& d = short_book();
    const std::vector<std::string> paths = written(dir, pieces(d, 6, 25, 150));
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::pair<int, int>> told;
    bool elsewhere = false;
    vision::SeriesOptions options;
    options.threads = 2;
    options.progress = [&](int done, int total) {
        told.push_back({done, total});
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    };
    const vision::SeriesReading s =
        vision::read_series(paths, d.instrument, vision::Sens::DebutEnHaut, options);
    ASSERT_TRUE(s.book.ok()) << s.book.refus;
    EXPECT_FALSE(elsewhere);
    ASSERT_FALSE(told.empty());
    for (std::size_t k = 0; k < told.size(); ++k) {
        EXPECT_EQ(told[k].second, 6);
        if (k > 0) {
            EXPECT_GT(told[k].first, told[k - 1].first);
        }
    }
    EXPECT_EQ(told.back().first, 6);

    std::atomic<bool> stop{false};
    options.stop = &stop;
    told.clear();
    options.progress = [&](int done, int total) {
        told.push_back({done, total});
        stop = true;
    };
    const vision::SeriesReading t =
        vision::read_series(paths, d.instrument, vision::Sens::DebutEnHaut, options);
    EXPECT_EQ(t.book.echec, vision::Echec::Interrompue);
    EXPECT_EQ(t.book.refus, "Lecture interrompue");
    EXPECT_TRUE(t.book.openings.empty());
    ASSERT_FALSE(told.empty());
    EXPECT_LT(told.back().first, 6); // two were being read when the stop came, no more started
}

// A book photographed fold by fold, each photo from another angle, read as a series; and the
// images of a folder in the order of their names.
TEST(ReadSeries, PhotosOfEachFoldAndAFolder) {
    QTemporaryDir dir;
    const DrawnBook& d = short_book();
    const std::vector<cv::Mat> parts = pieces(d, 3, 30, 250);
    std::vector<cv::Mat> photos;
    const double tilts[] = {8, 12, 6}, axes[] = {0, 60, 120};
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const cv::Mat m = on_table_piece(parts[k], d, 250, k == 0, k + 1 == parts.size());
        Camera cam;
        cam.tilt_deg = tilts[k];
        cam.axis_deg = axes[k];
        photos.push_back(photographed(m, 250, cam));
    }
    // Written out of order by name: the folder puts them back.
    const std::string folder = dir.filePath("photos").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string names[] = {"pli 9.JPG", "pli 10.png", "pli 11.tif"};
    for (std::size_t k = 0; k < photos.size(); ++k)
        cv::imwrite(folder + "/" + names[k].substr(0, names[k].find('.')) +
                        (k == 0 ? ".jpg" : names[k].substr(names[k].find('.'))),
                    photos[k]);
    std::rename((folder + "/pli 9.jpg").c_str(), (folder + "/pli 9.JPG").c_str());
    cv::imwrite(folder + "/.cache.png", photos[0]);
    std::ofstream(folder + "/notes.txt") << "pas une image";
    const std::vector<std::string> found = vision::images_in_folder(folder);
    ASSERT_EQ(found.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(found[k], folder + "/" + names[k]);
    const vision::SeriesReading s =
        vision::read_series(found, d.instrument, vision::Sens::DebutEnHaut);
    expect_read_right(d, s, "3 photos, une par morceau");
}
