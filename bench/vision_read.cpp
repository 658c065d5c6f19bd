// Reading a scanned book: one fold of 300 mm drawn by the program at 200 dpi, turned by 2
// degrees, grainy and unevenly lit, stored as PNG, then read with the default instrument.
// Prints the image's size, the time to decode it and the time to read the book in it (median
// and best of 15 readings, wall and process CPU), against the goal of 1 s on two cores, and
// whether every opening came back on its punch steps; and the process's peak memory.
//
//   taskset -c 0,1 build/bench/vision_read

#include "drawn_book.h"
#include "vision/image_file.h"
#include "vision/reading.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sys/resource.h>
#include <vector>

using namespace grivo;
using SteadyClock = std::chrono::steady_clock;

namespace {

double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir dir;
    const test::SetValues set = test::default_set();
    // About 300 mm of cardboard at the default 60 mm/s.
    const test::DrawnBook d =
        test::drawn_book(dir.path().toStdString(), test::tune(test::scale_of(set), 4.3, 1), set);
    const test::Printed p = test::print(d, score::PageFormat::Long, 0, 200);
    cv::Mat m = test::turned_by(p.grey, 2);
    m = test::unevenly_lit(m);
    m = test::grainy(m, 6, 1);
    const std::vector<unsigned char> png = test::encoded(m, ".png");
    const std::string path = dir.filePath("pli.png").toStdString();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
    std::printf("vision_read: cardboard %.0f mm long, image %d x %d at 200 dpi (%.1f Mpixels, "
                "PNG %.1f MB)\n",
                d.geometry.extent_mm, m.cols, m.rows, m.cols * m.rows / 1e6, png.size() / 1e6);

    std::vector<double> decode, read, cpu;
    vision::Reading r;
    for (int k = 0; k < 15; ++k) {
        const auto t0 = SteadyClock::now();
        const double c0 = cpu_ms();
        const vision::DecodedImage img = vision::read_image_file(path);
        const auto t1 = SteadyClock::now();
        r = vision::read_book(img, d.instrument, vision::Sens::DebutEnHaut);
        const auto t2 = SteadyClock::now();
        cpu.push_back(cpu_ms() - c0);
        decode.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        read.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    std::vector<double> total(decode.size());
    for (std::size_t k = 0; k < total.size(); ++k)
        total[k] = decode[k] + read[k];
    std::printf("vision_read: decode %.1f ms, read %.1f ms, total %.1f ms median (best %.1f ms), "
                "CPU %.1f ms median; goal under 1000 ms on two cores: %s\n",
                median(decode), median(read), median(total),
                *std::min_element(total.begin(), total.end()), median(cpu),
                median(total) < 1000 ? "atteint" : "NON ATTEINT");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("vision_read: peak memory of the process %.0f MB (the drawing included)\n",
                usage.ru_maxrss / 1024.0);
    const test::Verdict v = test::judge(test::openings_on(d, p), r);
    std::printf("vision_read: %s; %s\n", r.counts_text().c_str(), v.text().c_str());
    return r.ok() && v.missing.empty() && v.added.empty() ? 0 : 1;
}
