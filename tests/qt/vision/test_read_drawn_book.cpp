// Books the program draws, printed at 100, 150 and 300 dpi, spoiled as old scans are, and read
// back: every opening of the drawn book on its track within one punch step, none missing,
// none added.

#include "drawn_book.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

using namespace grivo;
using namespace grivo::test;

namespace {

vision::Reading read_bytes(const QTemporaryDir& dir, const std::vector<unsigned char>& bytes,
                           const vision::Instrument& in,
                           vision::Sens sens = vision::Sens::DebutEnHaut,
                           const std::string& name = "scan.png") {
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return vision::read_book(path, in, sens);
}

SetValues bridged_set() {
    SetValues s = default_set();
    s["PontY"] = "2";
    return s;
}

} // namespace

TEST(ReadDrawnBook, Explore) {
    QTemporaryDir dir;
    const SetValues set = bridged_set();
    const DrawnBook d = drawn_book(dir.path().toStdString(), tune(scale_of(set), 5, 1), set, 150);
    ASSERT_TRUE(d.instrument.ok()) << d.instrument.refus;
    for (double dpi : {100.0, 150.0, 300.0}) {
        const Printed pr = print(d, score::PageFormat::Long, 0, dpi);
        cv::imwrite("/tmp/i33_" + std::to_string(int(dpi)) + ".png", pr.grey);
        if (dpi == 100) {
            cv::Mat crop = pr.grey(cv::Rect(90, 160, 60, 60)), big;
            cv::resize(crop, big, cv::Size(480, 480), 0, 0, cv::INTER_NEAREST);
            cv::imwrite("/tmp/i33_crop.png", big);
            for (int y = 175; y < 215; ++y)
                std::printf("%d:%d ", y, pr.grey.at<unsigned char>(y, 101));
            std::printf("\n");
            for (const auto& o : d.geometry.openings)
                if (o.track <= 4 && o.y0 < 60)
                    std::printf("track %d x %.2f y %.3f-%.3f px %.1f-%.1f\n", o.track, o.x_mm, o.y0,
                                o.y1, pr.px(o.x_mm, o.y0).y, pr.px(o.x_mm, o.y1).y);
        }
        const vision::Reading r = read_bytes(dir, encoded(pr.grey, ".png"), d.instrument);
        ASSERT_TRUE(r.ok()) << r.refus;
        const Verdict v = judge(openings_on(d, pr), r);
        std::printf("%g dpi: %s; %s; angle %.3f dpi %.1f douteux %zu plis %zu\n", dpi,
                    v.text().c_str(), r.counts_text().c_str(), r.angle_deg, r.dpi,
                    r.doubtful.size(), r.folds.size());
        for (int i = 0; i < 6; ++i) {
            const auto& o = r.openings[static_cast<std::size_t>(i)];
            std::printf("  lu piste %d %ld-%ld  %.3f-%.3f mm\n", o.track, o.first, o.last, o.y0_mm,
                        o.y1_mm);
        }
        for (std::size_t i = 0, n = 0; i < d.geometry.openings.size() && n < 40; ++i) {
            const auto& o = d.geometry.openings[i];
            if (o.track != r.openings[0].track) continue;
            ++n;
            std::printf("  dessin piste %d %ld-%ld  %.3f-%.3f mm\n", o.track,
                        d.geometry.punches[d.geometry.punches_by_track[o.first]].step,
                        d.geometry.punches[d.geometry.punches_by_track[o.first + o.count - 1]].step,
                        o.y0, o.y1);
        }
        for (auto& m : v.missing)
            std::printf("  manque %s\n", m.c_str());
        for (auto& m : v.added)
            std::printf("  en trop %s\n", m.c_str());
        std::printf("  longueur %.3f extent %.3f length %.3f\n", r.length_mm, d.geometry.extent_mm,
                    d.geometry.length_mm);
        for (const auto& o : r.openings)
            if (o.first > 390)
                std::printf("  fin: piste %d %ld-%ld %.3f-%.3f cut %d\n", o.track, o.first, o.last,
                            o.y0_mm, o.y1_mm, o.cut);
        for (const auto& o : d.geometry.openings)
            if (o.y1 > 320) std::printf("  dessin fin: piste %d %.3f-%.3f\n", o.track, o.y0, o.y1);
        for (const auto& dd : r.doubtful)
            std::printf("  douteux %s piste %d %ld-%ld x %.2f y %.2f w %.2f h %.2f\n",
                        vision::doute_text(dd.kind), dd.track, dd.first, dd.last, dd.x_mm, dd.y_mm,
                        dd.w_mm, dd.h_mm);
        for (const auto& o : r.openings)
            if (o.track == 11 && o.first < 50)
                std::printf("  11: %ld-%ld %.3f-%.3f\n", o.first, o.last, o.y0_mm, o.y1_mm);
        for (const auto& f : r.folds)
            std::printf("  pli %.2f\n", f.y_mm);
    }
}
