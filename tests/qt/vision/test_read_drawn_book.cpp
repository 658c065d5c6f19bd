// Books the program draws, printed at 100, 150 and 300 dpi, spoiled as old scans are, and read
// back: every opening of the drawn book on its track within one punch step, none missing,
// none added.

#include "drawn_book.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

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

SetValues with(SetValues s, const std::string& field, const std::string& text) {
    s[field] = text;
    return s;
}

// A book of 5 s of music (about 330 mm), bridges on (PontY 2), folds every 150 mm.
const DrawnBook& bridged_book() {
    static QTemporaryDir dir;
    static const SetValues set = with(default_set(), "PontY", "2");
    static const DrawnBook d =
        drawn_book(dir.path().toStdString(), tune(scale_of(set), 5, 1), set, 150);
    return d;
}

// The same music without bridges: notes far enough apart for holes worn larger.
const DrawnBook& plain_book() {
    static QTemporaryDir dir;
    static const SetValues set = default_set();
    static const DrawnBook d =
        drawn_book(dir.path().toStdString(), tune(scale_of(set), 5, 1), set, 150);
    return d;
}

struct Spoiling {
    const char* name;
    std::function<std::vector<unsigned char>(const DrawnBook&, const Printed&)> scan;
};

std::vector<unsigned char> png(const cv::Mat& m) {
    return encoded(m, ".png");
}

const Spoiling kSpoilings[] = {
    {"propre", [](const DrawnBook&, const Printed& p) { return png(p.grey); }},
    {"tourné de 4,5°",
     [](const DrawnBook&, const Printed& p) { return png(turned_by(p.grey, 4.5)); }},
    {"tourné de -3°",
     [](const DrawnBook&, const Printed& p) { return png(turned_by(p.grey, -3)); }},
    {"flou", [](const DrawnBook&, const Printed& p) { return png(blurred(p.grey, 0.12, p.dpi)); }},
    {"bruit", [](const DrawnBook&, const Printed& p) { return png(grainy(p.grey, 14, 7)); }},
    {"éclairage inégal",
     [](const DrawnBook&, const Printed& p) { return png(unevenly_lit(p.grey)); }},
    {"JPEG qualité 60", [](const DrawnBook&, const Printed& p) { return jpeg(p.grey, 60); }},
    {"taches", [](const DrawnBook& d, const Printed& p) { return png(stained(p.grey, d, p, 3)); }},
    {"bord déchiré",
     [](const DrawnBook& d, const Printed& p) { return png(torn(p.grey, d, p, true, 5)); }},
    {"tout ensemble",
     [](const DrawnBook& d, const Printed& p) {
         cv::Mat m = stained(p.grey, d, p, 11);
         m = turned_by(m, 2.5);
         m = blurred(m, 0.08, p.dpi);
         m = unevenly_lit(m);
         m = grainy(m, 8, 3);
         return jpeg(m, 60);
     }},
};

void expect_read_right(const DrawnBook& d, const Printed& p, const vision::Reading& r,
                       const std::string& what) {
    ASSERT_TRUE(r.ok()) << what << ": " << r.refus;
    const Verdict v = judge(openings_on(d, p), r);
    std::printf("%-40s %s\n", what.c_str(), v.text().c_str());
    EXPECT_TRUE(v.missing.empty() && v.added.empty())
        << what << ": manquants " << ::testing::PrintToString(v.missing) << ", en trop "
        << ::testing::PrintToString(v.added);
    EXPECT_EQ(v.within, v.drawn) << what;
    EXPECT_TRUE(r.doubtful.empty())
        << what << ": " << r.doubtful.size() << " douteux, le premier "
        << (r.doubtful.empty() ? "" : vision::doute_text(r.doubtful[0].kind));
}

} // namespace

TEST(ReadDrawnBook, EveryOpeningOnItsTrackAtEachResolutionAndSpoiling) {
    QTemporaryDir dir;
    const DrawnBook& d = bridged_book();
    ASSERT_TRUE(d.instrument.ok()) << d.instrument.refus;
    for (double dpi : {100.0, 150.0, 300.0}) {
        const Printed p = print(d, score::PageFormat::Long, 0, dpi);
        for (const Spoiling& s : kSpoilings) {
            const std::string what =
                std::string(s.name) + " à " + std::to_string(int(dpi)) + " dpi";
            const vision::Reading r = read_bytes(dir, s.scan(d, p), d.instrument);
            expect_read_right(d, p, r, what);
        }
    }
}

TEST(ReadDrawnBook, HolesWornLargerAndRagged) {
    QTemporaryDir dir;
    const DrawnBook& d = plain_book();
    for (double dpi : {100.0, 150.0, 300.0}) {
        const Printed p = print(d, score::PageFormat::Long, 0, dpi);
        const vision::Reading r = read_bytes(dir, png(worn(p.grey, d, p, 0.3, 9)), d.instrument);
        expect_read_right(d, p, r, "trous agrandis à " + std::to_string(int(dpi)) + " dpi");
    }
}
