// The DXF of a book read back as a cutter reads it: group codes and values, closed polylines
// by layer; the openings where the plan's entries put them, in mm, with and without a kerf.

#include "config/parameter_fields.h"
#include "score/book_dxf.h"
#include "score/stops.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace grivo::score;

namespace {

struct Polyline {
    std::string layer;
    bool closed = false;
    std::vector<std::pair<double, double>> points;
};

struct DxfRead {
    std::string version;
    std::vector<Polyline> polylines;
    bool ended = false;
};

// Pairs of lines: a group code, then its value; POLYLINE ... VERTEX ... SEQEND as in R12.
DxfRead read_dxf(const std::string& text) {
    DxfRead r;
    std::istringstream in(text);
    std::vector<std::pair<int, std::string>> pairs;
    for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
        if (!code.empty() && code.back() == '\r') code.pop_back();
        if (!value.empty() && value.back() == '\r') value.pop_back();
        pairs.emplace_back(std::stoi(code), value);
    }
    Polyline* current = nullptr;
    bool inVertex = false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [code, value] = pairs[i];
        if (code == 1 && i > 0 && pairs[i - 1].second == "$ACADVER") r.version = value;
        if (code == 0) {
            inVertex = false;
            if (value == "POLYLINE") {
                r.polylines.emplace_back();
                current = &r.polylines.back();
            } else if (value == "VERTEX" && current) {
                current->points.emplace_back(0, 0);
                inVertex = true;
            } else if (value == "SEQEND") {
                current = nullptr;
            } else if (value == "EOF") {
                r.ended = true;
            }
            continue;
        }
        if (!current) continue;
        if (code == 8 && !inVertex) current->layer = value;
        if (code == 70 && !inVertex) current->closed = (std::stoi(value) & 1) != 0;
        if (code == 10 && inVertex) current->points.back().first = std::stod(value);
        if (code == 20 && inVertex) current->points.back().second = std::stod(value);
    }
    return r;
}

// The default instrument: 0.83 mm a step, a 3 mm punch, note 60 on track 6 at 108 x 0.21 mm.
BookGeometry geometry(const std::vector<std::pair<double, double>>& spans) {
    std::vector<std::string> entries;
    for (auto [a, b] : spans) {
        entries.push_back(note_start_entry(a, "00060", b));
        entries.push_back(note_end_entry(b, "00060"));
    }
    return book_geometry(calcul_pas_y(PunchList(entries), 3).list,
                         book_settings_from(grivo::config::default_field_text, 0.83 * 1000 / 60));
}

} // namespace

TEST(BookDxf, OpeningsWhereThePlanPutsThemWithAndWithoutKerf) {
    const std::vector<std::pair<double, double>> spans = {{74, 74}, {100, 100}, {200, 230}};
    const BookGeometry g = geometry(spans);
    ASSERT_TRUE(g.ok());
    for (const double kerf : {0.0, 0.2}) {
        SCOPED_TRACE(kerf);
        const DxfRead d = read_dxf(book_dxf(g, kerf));
        EXPECT_EQ(d.version, "AC1009");
        EXPECT_TRUE(d.ended);
        ASSERT_EQ(d.polylines.size(), 1 + spans.size());
        const double top = g.extent_mm;
        const double k = kerf / 2;
        // The outline: the whole cardboard, the kerf outside it.
        const Polyline& outline = d.polylines[0];
        EXPECT_EQ(outline.layer, "CONTOUR");
        EXPECT_TRUE(outline.closed);
        ASSERT_EQ(outline.points.size(), 4u);
        EXPECT_NEAR(outline.points[0].first, -k, 1e-4);
        EXPECT_NEAR(outline.points[0].second, top + k, 1e-4);
        EXPECT_NEAR(outline.points[2].first, g.width_mm + k, 1e-4);
        EXPECT_NEAR(outline.points[2].second, -k, 1e-4);
        // Each opening from its entry alone: the 3 mm square at counter s is centred half a
        // step before s, (s - 0.5) x 0.83 mm from the start; a slot runs from its first to its
        // last punch. The kerf inside it.
        for (std::size_t i = 0; i < spans.size(); ++i) {
            SCOPED_TRACE(i);
            const Polyline& p = d.polylines[1 + i];
            EXPECT_EQ(p.layer, "DECOUPE");
            EXPECT_TRUE(p.closed);
            ASSERT_EQ(p.points.size(), 4u);
            const double x = 108 * 0.21;
            const double y0 = (spans[i].first - 0.5) * 0.83 - 1.5;
            const double y1 = (spans[i].second - 0.5) * 0.83 + 1.5;
            EXPECT_NEAR(p.points[0].first, x - 1.5 + k, 1e-4);
            EXPECT_NEAR(p.points[0].second, top - (y0 + k), 1e-4);
            EXPECT_NEAR(p.points[2].first, x + 1.5 - k, 1e-4);
            EXPECT_NEAR(p.points[2].second, top - (y1 - k), 1e-4);
        }
    }
}

TEST(BookDxf, NoBookNoFile) {
    BookSettings s; // no step length
    EXPECT_EQ(book_dxf(book_geometry(PunchList(), s)), "");
}
