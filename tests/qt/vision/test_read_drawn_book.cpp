// Books the program draws, printed at 100, 150 and 300 dpi, spoiled as old scans are, and read
// back: every opening of the drawn book on its track within one punch step, none missing,
// none added.

#include "drawn_book.h"

#include "app/numbers.h"
#include "score/stops.h"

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
    {"bord déchiré de bout en bout",
     [](const DrawnBook& d, const Printed& p) {
         return png(torn(p.grey, d, p, false, 6, -0.1, 1.1));
     }},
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
                       const std::string& what, double offset_steps = 0) {
    ASSERT_TRUE(r.ok()) << what << ": " << r.refus;
    const Verdict v = judge(openings_on(d, p), r, offset_steps);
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
            // The folds drawn every 150 mm, and no other line across.
            ASSERT_EQ(r.folds.size(), 2u) << what;
            EXPECT_NEAR(r.folds[0].y_mm, 150, 0.5) << what;
            EXPECT_NEAR(r.folds[1].y_mm, 300, 0.5) << what;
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

// The punches the drawn book's openings make when planned alone, each as one note: what the
// book read must re-plan to. (The tune's own plan may differ by a stop where two of its notes
// cut one opening.)
long punches_of_openings(const DrawnBook& d) {
    const score::BookGeometry& g = d.geometry;
    std::vector<std::string> entries;
    for (const score::Opening& o : g.openings) {
        const long first = g.punches[g.punches_by_track[o.first]].step;
        const long last = g.punches[g.punches_by_track[o.first + o.count - 1]].step;
        const std::string note =
            digit_pattern(std::stoi(d.fields.at("Note(" + std::to_string(o.track) + ")")), 5);
        entries.push_back(
            score::note_start_entry(static_cast<double>(first), note, static_cast<double>(last)));
        entries.push_back(score::note_end_entry(static_cast<double>(last), note));
    }
    const score::StopsResult stops = score::calcul_pas_y(score::PunchList(entries), g.p);
    const score::BookGeometry planned =
        score::book_geometry(stops.list, score::book_settings_from(field_text(d.fields), 0));
    return static_cast<long>(planned.punches.size());
}

TEST(ReadDrawnBook, CountsAndPunchesOfTheBookRead) {
    QTemporaryDir dir;
    const DrawnBook& d = bridged_book();
    const Printed p = print(d, score::PageFormat::Long, 0, 150);
    const vision::Reading r = read_bytes(dir, png(p.grey), d.instrument);
    ASSERT_TRUE(r.ok()) << r.refus;
    EXPECT_EQ(r.openings.size(), d.geometry.openings.size());
    const long punches = punches_of_openings(d);
    EXPECT_EQ(r.punches, punches);
    EXPECT_EQ(r.counts_text(), std::to_string(d.geometry.openings.size()) + " ouvertures lues (" +
                                   std::to_string(punches) + " trous), 0 douteuse");
    EXPECT_TRUE(r.start_seen);
    EXPECT_FALSE(r.light_holes);
    EXPECT_NEAR(r.dpi, 150, 0.5);
    EXPECT_NEAR(r.length_mm, d.geometry.extent_mm, 0.6);
}

// The tune's notes by track, first step, track and last step; notes whose holes lie a bridge
// period apart or less (`period` = p + PontY steps) are one for the cardboard.
std::vector<std::tuple<long, int, long>> tune_notes(const DrawnBook& d, long period) {
    const std::vector<int> scale = scale_of(d.fields);
    std::vector<std::vector<std::pair<long, long>>> by_track(scale.size());
    for (const score::NoteEvent& e : d.plan.note_events) {
        const auto it = std::find(scale.begin(), scale.end(), e.note);
        if (it != scale.end())
            by_track[static_cast<std::size_t>(it - scale.begin())].push_back({e.first, e.last});
    }
    std::vector<std::tuple<long, int, long>> out;
    for (std::size_t j = 0; j < by_track.size(); ++j) {
        auto& notes = by_track[j];
        std::sort(notes.begin(), notes.end());
        for (std::size_t k = 0; k < notes.size(); ++k) {
            if (k > 0 && notes[k].first - std::get<2>(out.back()) <= period) {
                std::get<2>(out.back()) = std::max(std::get<2>(out.back()), notes[k].second);
                continue;
            }
            out.push_back({notes[k].first, static_cast<int>(j) + 1, notes[k].second});
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::tuple<long, int, long>> read_notes(const vision::Reading& r) {
    std::vector<std::tuple<long, int, long>> out;
    for (const vision::NoteRead& n : r.notes)
        out.push_back({n.first, n.track, n.last});
    return out;
}

// The notes of the tune come back: on a track, the holes of one note (bridges of PontY 2) are
// one note from the first punch of the first to the last punch of the last.
TEST(ReadDrawnBook, NotesJoinedByTheBridgeRule) {
    QTemporaryDir dir;
    const DrawnBook& d = bridged_book();
    const Printed p = print(d, score::PageFormat::Long, 0, 150);
    const vision::Reading r = read_bytes(dir, png(p.grey), d.instrument);
    ASSERT_TRUE(r.ok()) << r.refus;
    EXPECT_EQ(read_notes(r), tune_notes(d, 3 + 2));
    const std::vector<int> scale = scale_of(d.fields);
    int bridged = 0;
    for (const vision::NoteRead& n : r.notes) {
        EXPECT_EQ(n.note, scale[static_cast<std::size_t>(n.track - 1)]);
        bridged += n.openings > 1;
    }
    EXPECT_GT(bridged, 10); // the tune has long notes cut by bridges
}

// Another instrument: 20 tracks 4.5 mm apart, a 2.5 mm punch, 0.664 mm punch steps, bridges of
// PontY 3. Its planner leaves 0.16 mm of cardboard between the first two holes of some notes:
// less than a pixel at 100 and 150 dpi, where those two holes read as one opening; the notes,
// and so the holes they plan to, come back all the same.
TEST(ReadDrawnBook, AnotherInstrument) {
    QTemporaryDir dir;
    SetValues set = default_set();
    set["NBTouches"] = "20";
    set["Poincon"] = "2.5";
    set["NbpasY"] = "8";
    set["PontY"] = "3";
    for (int k = 1; k <= 20; ++k) {
        set["Position(" + std::to_string(k) + ")"] =
            std::to_string(std::lround((5.0 + (k - 1) * 4.5) / 0.21));
        set["Note(" + std::to_string(k) + ")"] = std::to_string(50 + k);
    }
    const DrawnBook d = drawn_book(dir.path().toStdString(), tune(scale_of(set), 6, 4), set, 200);
    ASSERT_TRUE(d.instrument.ok()) << d.instrument.refus;
    // The notes that end where the cardboard does are cut by its end: left out.
    auto before_the_end = [&d](const std::tuple<long, int, long>& n) {
        const double far_edge =
            (std::get<2>(n) - d.instrument.h + d.instrument.p / 2.0) * d.instrument.pas_mm +
            d.instrument.punch_mm / 2;
        return far_edge < d.geometry.extent_mm - 1;
    };
    std::vector<std::tuple<long, int, long>> expected;
    for (const auto& n : tune_notes(d, 3 + 3))
        if (before_the_end(n)) expected.push_back(n);
    for (double dpi : {100.0, 150.0, 300.0}) {
        const Printed p = print(d, score::PageFormat::Long, 0, dpi);
        cv::Mat m = turned_by(p.grey, -2);
        m = unevenly_lit(m);
        m = grainy(m, 8, 2);
        const vision::Reading r =
            read_bytes(dir, jpeg(m, 60), d.instrument, vision::Sens::DebutEnHaut, "autre.jpg");
        ASSERT_TRUE(r.ok()) << r.refus;
        std::vector<std::tuple<long, int, long>> notes;
        for (const auto& n : read_notes(r))
            if (before_the_end(n)) notes.push_back(n);
        EXPECT_EQ(notes, expected) << dpi << " dpi";
        EXPECT_TRUE(r.doubtful.empty()) << dpi << " dpi";
        const Verdict v = judge(openings_on(d, p), r);
        std::printf("%-40s %s\n",
                    ("autre instrument à " + std::to_string(int(dpi)) + " dpi").c_str(),
                    v.text().c_str());
        if (dpi == 300) {
            EXPECT_EQ(v.exact, v.drawn) << v.text();
        }
    }
}

// The start of the book where the operator says, the image as stored: every opening found,
// and the places given in the image's own pixels fall on the holes.
TEST(ReadDrawnBook, DirectionOfTravelAndPlacesInTheImage) {
    QTemporaryDir dir;
    const DrawnBook& d = bridged_book();
    const Printed p = print(d, score::PageFormat::Long, 0, 100);
    const struct {
        vision::Sens sens;
        int turn; // cv::RotateFlags to store the image so, -1 for none
    } cases[] = {
        {vision::Sens::DebutEnHaut, -1},
        {vision::Sens::DebutEnBas, cv::ROTATE_180},
        {vision::Sens::DebutAGauche, cv::ROTATE_90_COUNTERCLOCKWISE},
        {vision::Sens::DebutADroite, cv::ROTATE_90_CLOCKWISE},
    };
    for (const auto& c : cases) {
        cv::Mat stored;
        if (c.turn >= 0)
            cv::rotate(p.grey, stored, c.turn);
        else
            stored = p.grey.clone();
        const vision::Reading r = read_bytes(dir, png(stored), d.instrument, c.sens);
        expect_read_right(d, p, r, vision::sens_text(c.sens));
        for (const vision::OpeningRead& o : r.openings) {
            double x = 0, y = 0;
            for (const vision::ImagePoint& q : o.corners) {
                x += q.x / 4;
                y += q.y / 4;
            }
            ASSERT_LT(stored.at<unsigned char>(static_cast<int>(std::lround(y)),
                                               static_cast<int>(std::lround(x))),
                      100)
                << vision::sens_text(c.sens) << ": piste " << o.track << " pas " << o.first;
        }
        ASSERT_EQ(r.tracks.size(), 29u);
    }
}

// A scale whose tracks are not spaced alike from both edges tells a cardboard seen from its
// back; the default scale (evenly spaced, equal margins) cannot, and says so.
TEST(ReadDrawnBook, MirroredImageToldByTheScale) {
    QTemporaryDir dir;
    SetValues set = default_set();
    for (int j = 11; j <= 29; ++j) // a wider gap after the tenth track
        set["Position(" + std::to_string(j) + ")"] =
            std::to_string(std::stoi(set["Position(" + std::to_string(j) + ")"]) + 6);
    const DrawnBook d = drawn_book(dir.path().toStdString(), tune(scale_of(set), 4, 2), set);
    ASSERT_FALSE(d.instrument.symmetric);
    const Printed p = print(d, score::PageFormat::Long, 0, 150);
    cv::Mat back;
    cv::flip(p.grey, back, 1);
    const vision::Reading front = read_bytes(dir, png(p.grey), d.instrument);
    expect_read_right(d, p, front, "endroit");
    EXPECT_TRUE(front.mirror_known);
    EXPECT_FALSE(front.mirrored);
    const vision::Reading r = read_bytes(dir, png(back), d.instrument);
    expect_read_right(d, p, r, "envers");
    EXPECT_TRUE(r.mirror_known);
    EXPECT_TRUE(r.mirrored);

    const DrawnBook& even = bridged_book();
    EXPECT_TRUE(even.instrument.symmetric);
    const vision::Reading s =
        read_bytes(dir, png(print(even, score::PageFormat::Long, 0, 100).grey), even.instrument);
    ASSERT_TRUE(s.ok());
    EXPECT_FALSE(s.mirror_known);
    EXPECT_FALSE(s.mirrored);
}

// Holes lighter than the cardboard (a white lid behind it), or the cardboard on a black lid
// with dark holes: the same book either way.
TEST(ReadDrawnBook, HolesLightOrDarkAgainstTheCardboard) {
    QTemporaryDir dir;
    const DrawnBook& d = bridged_book();
    const Printed p = print(d, score::PageFormat::Long, 0, 150);
    // Grey cardboard (150) with white holes on a white lid: the drawing's levels mapped.
    cv::Mat lut(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v)
        lut.at<unsigned char>(v) = cv::saturate_cast<unsigned char>(
            v <= 229 ? 250 - (v - 31) * 100.0 / 198 : 150 + (v - 229) * 100.0 / 26);
    cv::Mat light;
    cv::LUT(p.grey, lut, light);
    const vision::Reading r = read_bytes(dir, png(grainy(light, 6, 4)), d.instrument);
    expect_read_right(d, p, r, "trous clairs");
    EXPECT_TRUE(r.light_holes);
    // A black lid: what was white paper is black.
    for (int v = 0; v < 256; ++v)
        lut.at<unsigned char>(v) = static_cast<unsigned char>(v > 240 ? 20 + (255 - v) : v);
    cv::Mat dark;
    cv::LUT(p.grey, lut, dark);
    const vision::Reading b = read_bytes(dir, png(grainy(dark, 6, 5)), d.instrument);
    expect_read_right(d, p, b, "fond noir");
    EXPECT_FALSE(b.light_holes);
}

// A hole punched between two tracks and a blot larger than a hole are listed with their place;
// the book's openings stay as drawn.
TEST(ReadDrawnBook, DoubtfulHolesListedWithTheirPlace) {
    QTemporaryDir dir;
    const DrawnBook& d = bridged_book();
    const Printed p = print(d, score::PageFormat::Long, 0, 150);
    const score::BookGeometry& g = d.drawn;
    // Free places: between tracks 10 and 11, and over track 21, clear of holes.
    auto free_at = [&](double x, double from) {
        for (double y = from; y < g.extent_mm - 10; y += 0.5)
            if (clear_of_openings(g, x, y, 4, 2)) return y;
        return -1.0;
    };
    const double between = (g.tracks[9].x_mm + g.tracks[10].x_mm) / 2;
    const double y1 = free_at(between, 20);
    const double blot_x = g.tracks[20].x_mm;
    const double y2 = free_at(blot_x, 20);
    ASSERT_GT(y1, 0);
    ASSERT_GT(y2, 0);
    cv::Mat m = p.grey.clone();
    const double k = p.dpi / 25.4;
    cv::rectangle(m, p.px(between - 1.5, y1 - 1.5), p.px(between + 1.5, y1 + 1.5), cv::Scalar(31),
                  cv::FILLED);
    std::vector<cv::Point> blot;
    for (int a = 0; a < 360; a += 20) {
        const double r = (a % 40 ? 4.0 : 3.2) * k;
        blot.push_back(cv::Point(static_cast<int>(p.px(blot_x, y2).x + r * std::cos(a * 0.01745)),
                                 static_cast<int>(p.px(blot_x, y2).y + r * std::sin(a * 0.01745))));
    }
    cv::fillPoly(m, std::vector<std::vector<cv::Point>>{blot}, cv::Scalar(40), cv::LINE_AA);
    const vision::Reading r = read_bytes(dir, png(m), d.instrument);
    ASSERT_TRUE(r.ok()) << r.refus;
    const Verdict v = judge(openings_on(d, p), r);
    EXPECT_EQ(v.exact, v.drawn) << v.text();
    EXPECT_TRUE(v.missing.empty() && v.added.empty()) << v.text();
    ASSERT_EQ(r.doubtful.size(), 2u);
    const vision::DoubtfulHole& a = y1 < y2 ? r.doubtful[0] : r.doubtful[1];
    const vision::DoubtfulHole& b = y1 < y2 ? r.doubtful[1] : r.doubtful[0];
    EXPECT_EQ(a.kind, vision::Doute::EntrePistes);
    EXPECT_NEAR(a.x_mm, between, 0.5);
    EXPECT_NEAR(a.y_mm, y1, 0.5);
    EXPECT_TRUE(a.track == 10 || a.track == 11);
    EXPECT_EQ(b.kind, vision::Doute::Forme);
    EXPECT_NEAR(b.x_mm, blot_x, 1);
    EXPECT_NEAR(b.y_mm, y2, 1);
    EXPECT_EQ(r.counts_text().substr(r.counts_text().size() - 11), "2 douteuses");
}

// A page of a longer book, its top not the start of the book; and a scan that cuts the
// cardboard across: steps are counted from the first row of cardboard seen.
TEST(ReadDrawnBook, AFoldOfALongerBook) {
    QTemporaryDir dir;
    QTemporaryDir tunes;
    const SetValues set = with(default_set(), "PontY", "2");
    const DrawnBook d = drawn_book(tunes.path().toStdString(), tune(scale_of(set), 12, 3), set);
    const Printed page = print(d, score::PageFormat::A4, 1, 150);
    ASSERT_GT(page.page.y0, 100);
    const vision::Reading r = read_bytes(dir, png(page.grey), d.instrument);
    expect_read_right(d, page, r, "page 2", page.page.y0 / d.instrument.pas_mm);

    const Printed whole = print(d, score::PageFormat::Long, 0, 150);
    const int from = static_cast<int>(whole.px(0, 200).y);
    cv::Mat cut = whole.grey.rowRange(from, whole.grey.rows).clone();
    Printed shown = whole;
    shown.page.y0 = 200 - whole.plan.margin - 0.5 / 150 * 25.4 * 0; // where the image begins
    shown.page.y0 = (from + 0.5) * 25.4 / 150 - whole.plan.margin;
    shown.page.h = whole.page.h - shown.page.y0;
    const vision::Reading c = read_bytes(dir, png(cut), d.instrument);
    EXPECT_FALSE(c.start_seen);
    expect_read_right(d, shown, c, "coupé en travers", shown.page.y0 / d.instrument.pas_mm);
}

TEST(ReadDrawnBook, CardboardWithoutHolesAndImageWithoutCardboard) {
    QTemporaryDir dir;
    const DrawnBook& d = bridged_book();
    const double k = 150 / 25.4;
    cv::Mat blank(static_cast<int>(300 * k), static_cast<int>(170 * k), CV_8U, cv::Scalar(255));
    cv::rectangle(blank, cv::Point2d(20 * k, 20 * k),
                  cv::Point2d((20 + d.instrument.width_mm) * k, 280 * k), cv::Scalar(229),
                  cv::FILLED);
    const vision::Reading r = read_bytes(dir, png(grainy(blank, 5, 1)), d.instrument);
    ASSERT_TRUE(r.ok()) << r.refus;
    EXPECT_TRUE(r.openings.empty());
    EXPECT_TRUE(r.doubtful.empty());
    EXPECT_EQ(r.counts_text(), "0 ouverture lue (0 trou), 0 douteuse");

    const cv::Mat grey(800, 600, CV_8U, cv::Scalar(128));
    const vision::Reading none = read_bytes(dir, png(grainy(grey, 10, 2)), d.instrument);
    EXPECT_EQ(none.echec, vision::Echec::Carton);
    EXPECT_EQ(none.refus.rfind("Aucun carton trouvé : ", 0), 0u) << none.refus;
}

// Holes on a track whose note the instrument read with lacks: no book can hold them, so they
// are doubtful, each on its track; a scan below 100 dpi is refused.
TEST(ReadDrawnBook, HolesOnATrackWithoutNoteAndTooCoarseAScan) {
    QTemporaryDir dir;
    const DrawnBook& d = bridged_book();
    const Printed p = print(d, score::PageFormat::Long, 0, 150);
    SetValues fields = d.fields;
    fields["Note(29)"] = "0";
    const vision::Instrument without = vision::instrument_from(field_text(fields));
    const vision::Reading r = read_bytes(dir, png(p.grey), without);
    ASSERT_TRUE(r.ok()) << r.refus;
    std::size_t on_29 = 0;
    for (const score::Opening& o : d.geometry.openings)
        on_29 += o.track == 29;
    ASSERT_GT(on_29, 0u);
    EXPECT_EQ(r.doubtful.size(), on_29);
    for (const vision::DoubtfulHole& h : r.doubtful) {
        EXPECT_EQ(h.kind, vision::Doute::PisteSansNote);
        EXPECT_EQ(h.track, 29);
    }
    for (const vision::OpeningRead& o : r.openings)
        EXPECT_NE(o.track, 29);

    const Printed coarse = print(d, score::PageFormat::Long, 0, 80);
    const vision::Reading c = read_bytes(dir, png(coarse.grey), d.instrument);
    EXPECT_EQ(c.echec, vision::Echec::Image);
    EXPECT_EQ(c.refus.rfind("Image trop peu définie : environ 80 points par pouce", 0), 0u)
        << c.refus;
}
