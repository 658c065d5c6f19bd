// Reading a long book in many images: a book of 20 folds of 300 mm (6 m of cardboard) drawn by
// the program, cut into 20 images overlapping by 30 mm, at 200 dpi: scanned (PNG, one turned by
// 3 degrees, one darker), then photographed by hand (each tilted by 6 to 14 degrees, lit from
// one side, JPEG). Prints, for each, the time to read the series (wall and process CPU, with
// the images read as many at a time as the processors the program may use), when each image
// was reported read, against the goal of 20 s on two cores, whether every opening came back on
// its punch steps, and the process's peak memory.
//
//   taskset -c 0,1 build/bench/vision_series

#include "book_pieces.h"
#include "photo_book.h"
#include "vision/series.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

using namespace grivo;
using SteadyClock = std::chrono::steady_clock;

namespace {

double cpu_s() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

bool run(const char* what, const test::DrawnBook& d, const std::vector<std::string>& paths) {
    const auto t0 = SteadyClock::now();
    const double c0 = cpu_s();
    std::vector<double> reported;
    vision::SeriesOptions options;
    options.progress = [&](int, int) {
        reported.push_back(std::chrono::duration<double>(SteadyClock::now() - t0).count());
    };
    const vision::SeriesReading s =
        vision::read_series(paths, d.instrument, vision::Sens::DebutEnHaut, options);
    const double wall = std::chrono::duration<double>(SteadyClock::now() - t0).count();
    const double cpu = cpu_s() - c0;
    std::printf("vision_series: %s: %zu images read in %.2f s (CPU %.2f s); goal under 20 s on "
                "two cores: %s\n",
                what, paths.size(), wall, cpu, wall < 20 ? "atteint" : "NON ATTEINT");
    std::printf("vision_series: %s: %zu reports of progress, at", what, reported.size());
    for (double t : reported)
        std::printf(" %.1f", t);
    std::printf(" s\n");
    if (!s.book.ok()) {
        std::printf("vision_series: %s: refus : %s\n", what, s.book.refus.c_str());
        return false;
    }
    const test::Verdict v = test::judge(test::openings_on(d, test::whole_book(d)), s.book);
    std::printf("vision_series: %s: %s; %s\n", what, s.book.counts_text().c_str(),
                v.text().c_str());
    return v.missing.empty() && v.added.empty();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir dir;
    test::SetValues set = test::default_set();
    set["PontY"] = "2";
    // 6 m of cardboard at the default 60 mm/s, folds every 300 mm.
    const test::DrawnBook d = test::drawn_book(dir.path().toStdString(),
                                               test::tune(test::scale_of(set), 99.3, 1), set, 300);
    constexpr int kImages = 20;
    constexpr double kDpi = 200;
    std::vector<cv::Mat> images = test::pieces(d, kImages, 30, kDpi, {0, 0, 0, 3});
    std::printf("vision_series: a book of %.0f mm (%zu openings), %d images of about %d x %d "
                "pixels at %.0f dpi\n",
                d.geometry.extent_mm, d.geometry.openings.size(), kImages, images[1].cols,
                images[1].rows, kDpi);

    std::vector<std::string> scans, photos;
    for (int k = 0; k < kImages; ++k) {
        cv::Mat m = images[static_cast<std::size_t>(k)];
        if (k == 7) m.convertTo(m, -1, 0.75, 0);
        const std::string path = dir.filePath(QString("pli%1.png").arg(k + 1)).toStdString();
        cv::imwrite(path, m);
        scans.push_back(path);
    }
    const std::vector<cv::Mat> flat = test::pieces(d, kImages, 30, kDpi);
    for (int k = 0; k < kImages; ++k) {
        test::Camera cam;
        cam.dpi = kDpi;
        cam.tilt_deg = 6 + (k * 7) % 9;
        cam.axis_deg = (k * 47) % 180;
        cv::Mat m = test::photographed(test::on_table_piece(flat[static_cast<std::size_t>(k)], d,
                                                            kDpi, k == 0, k == kImages - 1),
                                       kDpi, cam);
        m = test::lit_from_one_side(m, (k * 71) % 360, 0.5);
        const std::string path = dir.filePath(QString("photo%1.jpg").arg(k + 1)).toStdString();
        cv::imwrite(path, m, {cv::IMWRITE_JPEG_QUALITY, 90});
        photos.push_back(path);
    }

    const bool scanned = run("scans", d, scans);
    const bool photographed = run("photos", d, photos);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("vision_series: peak memory of the process %.0f MB (the drawing included)\n",
                usage.ru_maxrss / 1024.0);
    return scanned && photographed ? 0 : 1;
}
