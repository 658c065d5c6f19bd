#include "run/bounds.h"
#include "run/run_messages.h"

#include <gtest/gtest.h>

#include <string>

using namespace grivo::run;

namespace {

// The default settings: NbpasY 10, PasmotY 0.083, vitesse 60, as the conversion computes them.
const double kPasPerfoMm = 10 * 0.083;
const double kDureePas = kPasPerfoMm * 1000 / 60;

// A piece whose last entry is at step 1000: duree_morceau 13833, shown as 0 mn 13 s + 833 ms.
BoundsInput piece(const char* deb_mn, const char* deb_sec, const char* fin_mn, const char* fin_sec,
                  bool fin_modifiee) {
    BoundsInput in;
    in.Deb_perf_mn = deb_mn;
    in.Deb_perf_sec = deb_sec;
    in.Fin_perf_mn = fin_mn;
    in.Fin_perf_sec = fin_sec;
    in.FinModifiee = fin_modifiee;
    in.duree_pas_ms = kDureePas;
    in.duree_morceau = 13833;
    in.reste_fin_ms = 833;
    in.Text7 = "0";
    return in;
}

} // namespace

TEST(Bounds, StepsAndRefusals) {
    struct Case {
        const char* name;
        BoundsInput in;
        const char* message; // "" when accepted
        const char* text7;
        const char* text8;
        double start, end, total;
    };
    const Case cases[] = {
        {"whole piece: start 0, end = total", piece("0", "0", "0", "13", false), "", "0", "13833",
         0, 1000, 1000},
        {"bounds that cut", piece("0", "5", "0", "10", true), "", "5000", "10000", 361, 723, 1000},
        {"edited end adds no rest", piece("0", "0", "0", "13", true), "", "0", "13000", 0, 940,
         1000},
        {"blanks around", piece(" 0", "5 ", " 0 ", "10", true), "", "5000", "10000", 361, 723,
         1000},
        {"start after end", piece("0", "14", "0", "13", false), kErreurBornes, "14000", "13833",
         1012, 1000, 1000},
        {"end a minute past the piece", piece("0", "0", "1", "13", true), kBorneFinAuDela, "0",
         "73000", 0, 5277, 1000},
    };
    for (const Case& c : cases) {
        const BoundsResult r = bornes_perforation(c.in);
        EXPECT_EQ(r.ok, *c.message == '\0') << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        ASSERT_TRUE(r.Text7 && r.Text8) << c.name;
        EXPECT_EQ(*r.Text7, c.text7) << c.name;
        EXPECT_EQ(*r.Text8, c.text8) << c.name;
        EXPECT_EQ(r.bornes.start, c.start) << c.name;
        EXPECT_EQ(r.bornes.end, c.end) << c.name;
        EXPECT_EQ(r.bornes.total, c.total) << c.name;
    }
}

TEST(Bounds, BoxesThatAreNotNumbersWriteNothing) {
    struct Case {
        BoundsInput in;
        const char* names; // part of the message
    };
    const Case cases[] = {
        {piece("abc", "0", "0", "13", false), "minutes de début (« abc »)"},
        {piece("0", "", "0", "13", false), "secondes de début (case vide)"},
        {piece("0", "0", "1.5", "13", false), "minutes de fin (« 1.5 »)"},
        {piece("0", "0", "0", "-13", false), "secondes de fin (« -13 »)"},
    };
    for (const Case& c : cases) {
        const BoundsResult r = bornes_perforation(c.in);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find(c.names), std::string::npos) << r.message;
        EXPECT_FALSE(r.Text7 || r.Text8) << r.message;
    }
    BoundsInput zero = piece("0", "0", "0", "13", false);
    zero.duree_pas_ms = 0;
    const BoundsResult r = bornes_perforation(zero);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.empty());
    EXPECT_FALSE(r.Text7 || r.Text8);
}

TEST(Bounds, ResumeStartsAtTheSavedStep) {
    // The restore writes Int(duree_pas_ms x y); the way back by Int(Text7 / duree_pas_ms) falls
    // on the step before for nearly every y.
    int before = 0;
    for (int y = 0; y <= 20000; ++y) {
        const ResumePoint p = point_de_reprise(kDureePas, y);
        ASSERT_EQ(pas_de_depart(p.Text7, kDureePas, y), y) << y;
        if (pas_de_depart(p.Text7, kDureePas, std::nullopt) == y - 1) ++before;
    }
    EXPECT_GT(before, 19000);

    const ResumePoint p = point_de_reprise(kDureePas, 100);
    EXPECT_EQ(p.Text7, "1383");
    // A Text7 written by something else since (a new file opened) is read as it is.
    EXPECT_EQ(pas_de_depart("0", kDureePas, 100), 0);
    EXPECT_EQ(pas_de_depart("5000", kDureePas, 100), 361);

    // Through the bounds: the start boxes are not read, Text7 is kept.
    BoundsInput in = piece("not read", "x", "0", "13", false);
    in.RestitutionEnCours = true;
    in.Text7 = p.Text7;
    in.pas_restitue = 100;
    BoundsResult r = bornes_perforation(in);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_FALSE(r.Text7);
    EXPECT_EQ(r.bornes.start, 100);
    // Without a restore a remembered step is not used.
    in = piece("0", "1", "0", "13", false);
    in.pas_restitue = 1;
    r = bornes_perforation(in);
    EXPECT_EQ(r.bornes.start, 72);
}

TEST(Bounds, ResumePointBoxes) {
    struct Case {
        double y;
        const char *text7, *mn, *sec;
    };
    const Case cases[] = {
        {0, "0", "0", "0"},
        {4700, "65016", "1", "5"}, // 65 s
        {50000, "691666", "11", "31"},
    };
    for (const Case& c : cases) {
        const ResumePoint p = point_de_reprise(kDureePas, c.y);
        EXPECT_EQ(p.Text7, c.text7);
        EXPECT_EQ(p.Deb_perf_mn, c.mn);
        EXPECT_EQ(p.Deb_perf_sec, c.sec);
    }
}
