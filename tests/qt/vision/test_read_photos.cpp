// Books the program draws, photographed by hand: the camera tilted up to 15 degrees about axes
// of every direction, the light from one side, a fold bowed towards the lens; read back: every
// opening of the drawn book on its track within one punch step, none missing, none added.

#include "drawn_book.h"
#include "photo_book.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

using namespace grivo;
using namespace grivo::test;

namespace {

// The book of 5 s of music (about 330 mm), bridges on (PontY 2), folds every 150 mm, printed
// at 300 dpi: what the camera sees of it.
const DrawnBook& book() {
    static QTemporaryDir dir;
    static const SetValues set = [] {
        SetValues s = default_set();
        s["PontY"] = "2";
        return s;
    }();
    static const DrawnBook d =
        drawn_book(dir.path().toStdString(), tune(scale_of(set), 5, 1), set, 150);
    return d;
}

const Printed& sheet() {
    static const Printed p = print(book(), score::PageFormat::Long, 0, 300);
    return p;
}

// The cardboard on a dark table, photographed.
cv::Mat photo(const Camera& cam) {
    const Printed& p = sheet();
    const cv::Mat table =
        on_table(p.grey, p.px(0, p.page.y0), p.px(book().drawn.width_mm, p.page.y0 + p.page.h), 70);
    return photographed(table, p.dpi, cam);
}

vision::Reading read_png(const QTemporaryDir& dir, const cv::Mat& m, const std::string& name) {
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::vector<unsigned char> bytes = encoded(m, ".png");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return vision::read_book(path, book().instrument, vision::Sens::DebutEnHaut);
}

void expect_read_right(const vision::Reading& r, const std::string& what) {
    ASSERT_TRUE(r.ok()) << what << ": " << r.refus;
    const Verdict v = judge(openings_on(book(), sheet()), r);
    std::printf("%-48s %s\n", what.c_str(), v.text().c_str());
    EXPECT_TRUE(v.missing.empty() && v.added.empty())
        << what << ": manquants " << ::testing::PrintToString(v.missing) << ", en trop "
        << ::testing::PrintToString(v.added);
    EXPECT_EQ(v.within, v.drawn) << what;
    EXPECT_TRUE(r.doubtful.empty())
        << what << ": " << r.doubtful.size() << " douteux, le premier "
        << (r.doubtful.empty() ? "" : vision::doute_text(r.doubtful[0].kind));
}

// The places given in the photo's own pixels fall on the holes.
void expect_on_the_holes(const vision::Reading& r, const cv::Mat& m, const std::string& what) {
    for (const vision::OpeningRead& o : r.openings) {
        double x = 0, y = 0;
        for (const vision::ImagePoint& q : o.corners) {
            x += q.x / 4;
            y += q.y / 4;
        }
        ASSERT_LT(
            m.at<unsigned char>(static_cast<int>(std::lround(y)), static_cast<int>(std::lround(x))),
            100)
            << what << ": piste " << o.track << " pas " << o.first;
    }
}

} // namespace

// Tilted about the width (the edges converge), about the length (the tracks closer together on
// the far side) and about axes between, by 5 to 15 degrees.
TEST(ReadPhotos, TiltedCameraEveryWay) {
    QTemporaryDir dir;
    ASSERT_TRUE(book().instrument.ok());
    for (double tilt : {5.0, 15.0})
        for (double axis : {0.0, 30.0, 60.0, 90.0, 135.0}) {
            Camera cam;
            cam.tilt_deg = tilt;
            cam.axis_deg = axis;
            const cv::Mat m = photo(cam);
            const std::string what = "incliné de " + std::to_string(int(tilt)) + "° (axe " +
                                     std::to_string(int(axis)) + "°)";
            const vision::Reading r = read_png(dir, m, "photo.png");
            expect_read_right(r, what);
            EXPECT_NEAR(r.dpi, 150, 8) << what;
            // The folds drawn every 150 mm, at their places.
            ASSERT_EQ(r.folds.size(), 2u) << what;
            EXPECT_NEAR(r.folds[0].y_mm, 150, 1.5) << what;
            EXPECT_NEAR(r.folds[1].y_mm, 300, 1.5) << what;
            expect_on_the_holes(r, m, what);
        }
}

// Light from one side falling to under half on the other, with the grain of a camera, the
// camera tilted by 12 degrees; and the direction of travel given for a photo taken across.
TEST(ReadPhotos, LightFromOneSide) {
    QTemporaryDir dir;
    for (double from : {0.0, 60.0, 180.0}) {
        Camera cam;
        cam.tilt_deg = 12;
        cam.axis_deg = 45;
        const cv::Mat m = grainy(lit_from_one_side(photo(cam), from, 0.45), 5, 2);
        expect_read_right(read_png(dir, m, "photo.png"),
                          "lumière de côté (" + std::to_string(int(from)) + "°)");
    }
    Camera cam;
    cam.tilt_deg = 10;
    cam.axis_deg = 20;
    cv::Mat across;
    cv::rotate(photo(cam), across, cv::ROTATE_90_COUNTERCLOCKWISE);
    const std::string path = dir.filePath("travers.jpg").toStdString();
    std::vector<unsigned char> bytes = jpeg(across, 85);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    expect_read_right(vision::read_book(path, book().instrument, vision::Sens::DebutAGauche),
                      "photo en travers, JPEG");
}

// A fold bowed 3 mm towards the lens over 170 mm of its length, seen from above and from
// cameras tilted up to 15 degrees: a slightly curved fold.
TEST(ReadPhotos, FoldBowedTowardsTheLens) {
    QTemporaryDir dir;
    for (double tilt : {0.0, 8.0, 15.0})
        for (double axis : {0.0, 60.0, 90.0}) {
            if (tilt == 0 && axis > 0) continue;
            Camera cam;
            cam.tilt_deg = tilt;
            cam.axis_deg = axis;
            cam.bow_mm = 3;
            cam.bow_y0_mm = 30;
            cam.bow_y1_mm = 200;
            const cv::Mat m = photo(cam);
            const std::string what = "pli bombé, incliné de " + std::to_string(int(tilt)) +
                                     "° (axe " + std::to_string(int(axis)) + "°)";
            const vision::Reading r = read_png(dir, m, "pli.png");
            expect_read_right(r, what);
            expect_on_the_holes(r, m, what);
        }
}

// A photo whose far end is too far away to tell the holes: refused on its least resolution.
TEST(ReadPhotos, TooFarEndRefused) {
    QTemporaryDir dir;
    Camera cam;
    cam.dpi = 112;
    cam.tilt_deg = 15;
    const vision::Reading r = read_png(dir, photo(cam), "loin.png");
    EXPECT_EQ(r.echec, vision::Echec::Image);
    EXPECT_EQ(r.refus.rfind("Image trop peu définie : environ ", 0), 0u) << r.refus;
}
