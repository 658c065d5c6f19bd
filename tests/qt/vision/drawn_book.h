#pragma once
// Books the program draws, printed as its own pages at a resolution, then spoiled as a scan
// of an old cardboard is: turned, blurred, grainy, unevenly lit, compressed, stained, torn,
// its holes worn. What the reader should find is the drawn plan's own geometry.

#include "book/book_painter.h"
#include "config/note_names.h"
#include "score/book_geometry.h"
#include "score/book_pages.h"
#include "score/conversion.h"
#include "score/midi_reader.h"
#include "score/smf_builder.h"
#include "set_files.h"
#include "vision/instrument.h"
#include "vision/reading.h"

#include <QImage>
#include <QPainter>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace grivo::test {

// A small generator of its own, so that a book is the same on every machine.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : s_(seed * 2654435761u + 1) {}
    std::uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    double uniform(double a, double b) { return a + (b - a) * (next() % 1000000) / 1e6; }
    int pick(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint32_t s_;
};

// A tune on the tracks of a scale: single holes, slots, long notes, chords on neighbouring
// tracks, notes on the first and the last track, notes repeated after short rests; `seconds`
// of music from half a second on.
inline std::string tune(const std::vector<int>& scale, double seconds, std::uint32_t seed) {
    struct Ev {
        std::uint32_t tick;
        bool on;
        int note;
    };
    constexpr int kDivision = 480; // at 120 beats a minute: 960 ticks a second
    Dice dice(seed);
    std::vector<Ev> ev;
    std::vector<double> free_from(scale.size(), 0.0);
    const double lengths[] = {0.02, 0.05, 0.15, 0.3, 0.6, 1.1};
    auto add = [&](std::size_t j, double at, double length) {
        if (at < free_from[j]) return;
        ev.push_back({static_cast<std::uint32_t>(at * 960), true, scale[j]});
        ev.push_back({static_cast<std::uint32_t>((at + length) * 960), false, scale[j]});
        free_from[j] = at + length + 0.1 + dice.uniform(0, 0.2);
    };
    for (double t = 0.5; t < seconds; t += dice.uniform(0.05, 0.25)) {
        const int chord = 1 + dice.pick(3);
        std::size_t j = static_cast<std::size_t>(dice.pick(static_cast<int>(scale.size())));
        const double length = lengths[dice.pick(6)];
        for (int c = 0; c < chord; ++c)
            add((j + static_cast<std::size_t>(c)) % scale.size(), t, length);
    }
    add(0, seconds + 0.2, 0.3);
    add(scale.size() - 1, seconds + 0.2, 0.02);
    std::stable_sort(ev.begin(), ev.end(), [](const Ev& a, const Ev& b) {
        return a.tick != b.tick ? a.tick < b.tick : !a.on && b.on;
    });
    score::SmfBuilder b(0, kDivision);
    std::uint32_t now = 0;
    for (const Ev& e : ev) {
        if (e.on)
            b.noteOn(e.tick - now, 1, e.note, 90);
        else
            b.noteOff(e.tick - now, 1, e.note);
        now = e.tick;
    }
    b.endOfTrack();
    return b.bytes();
}

struct DrawnBook {
    SetValues fields;
    score::ConversionResult plan;
    score::BookGeometry geometry; // as the run punches it: what the reader must find
    score::BookGeometry drawn;    // as it is drawn (no bridge marks: a cardboard shows card)
    vision::Instrument instrument;
};

inline score::FieldText field_text(const SetValues& v) {
    return [&v](std::string_view name) {
        const auto it = v.find(std::string(name));
        return it == v.end() ? std::string() : it->second;
    };
}

// The book of `midi` (bytes) for the settings `fields`, with folds every `folds_mm` (0: none).
inline DrawnBook drawn_book(const std::string& dir, const std::string& midi, SetValues fields,
                            double folds_mm = 0) {
    DrawnBook d;
    d.fields = std::move(fields);
    const std::string path = dir + "/livre.mid";
    std::ofstream(path, std::ios::binary) << midi;
    std::stringstream listing;
    const score::ReadStatus read = score::lecture_midi_into(path, listing);
    const score::FieldText field = field_text(d.fields);
    score::ConversionInput in{score::conversion_settings_from(field), path, '.', read.code_lecture};
    d.plan = score::conversion(in, listing);
    score::BookSettings s = score::book_settings_from(field, d.plan.duree_pas_ms);
    s.pas_plis_mm = folds_mm;
    d.geometry = score::book_geometry(d.plan.punch_list, s);
    s.PontY = 0;
    d.drawn = score::book_geometry(d.plan.punch_list, s);
    d.instrument = vision::instrument_from(field);
    return d;
}

// The scale of the settings as MIDI numbers.
inline std::vector<int> scale_of(const SetValues& v) {
    std::vector<int> out;
    const int n = std::stoi(v.at("NBTouches"));
    for (int j = 1; j <= n; ++j)
        out.push_back(std::stoi(v.at("Note(" + std::to_string(j) + ")")));
    return out;
}

// One page of the book as printed: the sheet at `dpi`, in grey.
struct Printed {
    cv::Mat grey;
    score::PagePlan plan;
    score::BookPage page;
    double dpi = 0;
    // Pixel of a point of the cardboard (mm).
    cv::Point2d px(double x_mm, double y_mm) const {
        const double k = dpi / 25.4;
        return {(plan.margin + x_mm - page.x0) * k,
                (plan.margin + plan.header + y_mm - page.y0) * k};
    }
};

inline Printed print(const DrawnBook& d, score::PageFormat format, int page_index, double dpi) {
    Printed out;
    out.dpi = dpi;
    out.plan = score::book_pages(d.drawn.width_mm, d.drawn.extent_mm, format);
    out.page = out.plan.pages.at(static_cast<std::size_t>(page_index));
    const double k = dpi / 25.4;
    QImage img(static_cast<int>(std::ceil(out.plan.sheet_w * k)),
               static_cast<int>(std::ceil(out.plan.sheet_h * k)), QImage::Format_RGB32);
    img.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(k, k);
        config::NoteNames names;
        config::build_note_names(names, true);
        paint_sheet(p, d.drawn, out.plan, out.page, {}, BookLayers::Full, "livre", names);
    }
    const QImage g = img.convertToFormat(QImage::Format_Grayscale8);
    out.grey = cv::Mat(g.height(), g.width(), CV_8U);
    for (int y = 0; y < g.height(); ++y)
        std::copy_n(g.constScanLine(y), g.width(), out.grey.ptr<unsigned char>(y));
    return out;
}

// --- What a scan does to a cardboard -------------------------------------------------------

inline cv::Mat turned_by(const cv::Mat& m, double degrees, unsigned char background = 255) {
    const cv::Mat r =
        cv::getRotationMatrix2D(cv::Point2f(m.cols / 2.0f, m.rows / 2.0f), degrees, 1.0);
    cv::Mat out;
    cv::warpAffine(m, out, r, m.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(background));
    return out;
}

inline cv::Mat blurred(const cv::Mat& m, double sigma_mm, double dpi) {
    cv::Mat out;
    cv::GaussianBlur(m, out, cv::Size(0, 0), sigma_mm * dpi / 25.4);
    return out;
}

inline cv::Mat grainy(const cv::Mat& m, double sigma, int seed) {
    cv::Mat noise(m.size(), CV_16S);
    cv::RNG rng(static_cast<std::uint64_t>(seed));
    rng.fill(noise, cv::RNG::NORMAL, 0, sigma);
    cv::Mat wide, out;
    m.convertTo(wide, CV_16S);
    wide += noise;
    wide.convertTo(out, CV_8U);
    return out;
}

// Light falling from one side and fading towards the ends: from 60 % to 110 %.
inline cv::Mat unevenly_lit(const cv::Mat& m) {
    cv::Mat out(m.size(), CV_8U);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
            const double u = static_cast<double>(x) / m.cols, v = static_cast<double>(y) / m.rows;
            const double light = 0.6 + 0.4 * u + 0.1 * std::sin(3.14159 * v);
            out.at<unsigned char>(y, x) =
                cv::saturate_cast<unsigned char>(m.at<unsigned char>(y, x) * light);
        }
    return out;
}

inline std::vector<unsigned char> encoded(const cv::Mat& m, const std::string& ext,
                                          std::vector<int> params = {}) {
    std::vector<unsigned char> bytes;
    cv::imencode(ext, m, bytes, params);
    return bytes;
}

inline std::vector<unsigned char> jpeg(const cv::Mat& m, int quality) {
    return encoded(m, ".jpg", {cv::IMWRITE_JPEG_QUALITY, quality});
}

// True when the disc of radius r mm at (x, y) mm keeps `clear` mm off every opening.
inline bool clear_of_openings(const score::BookGeometry& g, double x, double y, double r,
                              double clear) {
    const double half = g.punch_mm / 2;
    for (const score::Opening& o : g.openings)
        if (x > o.x_mm - half - r - clear && x < o.x_mm + half + r + clear &&
            y > o.y0 - r - clear && y < o.y1 + r + clear)
            return false;
    return true;
}

// Dust and stains smaller than a hole, anywhere on the cardboard off the holes: specks of
// 0.2 to 0.6 mm dark and light, blots up to half a punch across (1.5 mm) as dark as a hole or
// paler.
inline cv::Mat stained(const cv::Mat& m, const DrawnBook& d, const Printed& pr, int seed) {
    cv::Mat out = m.clone();
    Dice dice(static_cast<std::uint32_t>(seed));
    const double k = pr.dpi / 25.4;
    const score::BookPage& pg = pr.page;
    for (int placed = 0, tries = 0; placed < 160 && tries < 20000; ++tries) {
        const bool blot = placed % 3 == 0;
        const double r = blot ? dice.uniform(0.4, 0.75) : dice.uniform(0.1, 0.3);
        const double x = dice.uniform(pg.x0 + 1.5, pg.x0 + pg.w - 1.5);
        const double y = dice.uniform(pg.y0 + 1.5, pg.y0 + pg.h - 1.5);
        if (!clear_of_openings(d.drawn, x, y, r, 0.8)) continue;
        const int shade = blot ? (placed % 2 ? 40 : 140) : (placed % 2 ? 90 : 255);
        cv::ellipse(out, pr.px(x, y), cv::Size2d(r * k, r * k * dice.uniform(0.5, 1.0)),
                    dice.uniform(0, 180), 0, 360, cv::Scalar(shade), cv::FILLED, cv::LINE_AA);
        ++placed;
    }
    return out;
}

// One edge torn from `from` to `to` of the page's length (shares): bites 0.5 to 3.5 mm deep,
// the background seen through them. The tracks keep clear: the nearest holes lie 4.8 mm in.
inline cv::Mat torn(const cv::Mat& m, const DrawnBook& d, const Printed& pr, bool right, int seed,
                    double from = 0.2, double to = 0.7, unsigned char background = 255) {
    cv::Mat out = m.clone();
    Dice dice(static_cast<std::uint32_t>(seed));
    const double edge = right ? d.drawn.width_mm : 0;
    const double in = right ? -1 : 1;
    const double y0 = pr.page.y0 + pr.page.h * from, y1 = pr.page.y0 + pr.page.h * to;
    std::vector<cv::Point> poly;
    poly.push_back(pr.px(edge - in * 2, y0));
    for (double y = y0; y <= y1; y += dice.uniform(0.3, 1.5))
        poly.push_back(pr.px(edge + in * dice.uniform(0.5, 3.5), y));
    poly.push_back(pr.px(edge - in * 2, y1));
    cv::fillPoly(out, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(background),
                 cv::LINE_AA);
    return out;
}

// Every opening worn larger, up to `wear` mm on each side, its edges ragged.
inline cv::Mat worn(const cv::Mat& m, const DrawnBook& d, const Printed& pr, double wear, int seed,
                    unsigned char hole = 31) {
    cv::Mat out = m.clone();
    Dice dice(static_cast<std::uint32_t>(seed));
    const double half = d.drawn.punch_mm / 2;
    for (const score::Opening& o : d.drawn.openings) {
        if (o.y1 < pr.page.y0 || o.y0 > pr.page.y0 + pr.page.h) continue;
        std::vector<cv::Point> poly;
        const double x0 = o.x_mm - half, x1 = o.x_mm + half;
        auto w = [&] { return dice.uniform(0.4 * wear, wear); };
        for (double x = x0; x < x1; x += 0.5)
            poly.push_back(pr.px(x, o.y0 - w()));
        for (double y = o.y0; y < o.y1; y += 0.5)
            poly.push_back(pr.px(x1 + w(), y));
        for (double x = x1; x > x0; x -= 0.5)
            poly.push_back(pr.px(x, o.y1 + w()));
        for (double y = o.y1; y > o.y0; y -= 0.5)
            poly.push_back(pr.px(x0 - w(), y));
        cv::fillPoly(out, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(hole), cv::LINE_AA);
    }
    return out;
}

// --- Judging a reading -------------------------------------------------------------------

struct Expected {
    int track;
    long first, last;
};

// The openings of the drawn book seen whole on the page.
inline std::vector<Expected> openings_on(const DrawnBook& d, const Printed& pr) {
    std::vector<Expected> out;
    const score::BookGeometry& g = d.geometry;
    for (const score::Opening& o : g.openings) {
        if (o.y0 < pr.page.y0 + 0.5 || o.y1 > pr.page.y0 + pr.page.h - 0.5) continue;
        out.push_back({o.track, g.punches[g.punches_by_track[o.first]].step,
                       g.punches[g.punches_by_track[o.first + o.count - 1]].step});
    }
    std::sort(out.begin(), out.end(), [](const Expected& a, const Expected& b) {
        return a.track != b.track ? a.track < b.track : a.first < b.first;
    });
    return out;
}

struct Verdict {
    int drawn = 0;
    int exact = 0;  // on their track, first and last steps both right
    int within = 0; // on their track, each within one punch step
    std::vector<std::string> missing, added;
    std::string text() const {
        char line[160];
        std::snprintf(line, sizeof line,
                      "%d / %d exacts, %d / %d à un pas près, %zu manquants, "
                      "%zu en trop",
                      exact, drawn, within, drawn, missing.size(), added.size());
        return line;
    }
};

// Read openings against drawn ones, in order along each track: each drawn opening must be
// read once on its track within one step (an offset of `offset_steps` for a page whose top is
// not the start of the book), and every reading must be one of them. Cut openings (not seen
// whole in the image) are not judged.
inline Verdict judge(const std::vector<Expected>& drawn, const vision::Reading& r,
                     double offset_steps = 0) {
    Verdict v;
    v.drawn = static_cast<int>(drawn.size());
    std::vector<const vision::OpeningRead*> read;
    for (const vision::OpeningRead& o : r.openings)
        if (!o.cut) read.push_back(&o);
    std::vector<unsigned char> used(read.size(), 0);
    for (const Expected& e : drawn) {
        bool found = false;
        for (std::size_t i = 0; i < read.size() && !found; ++i) {
            const vision::OpeningRead& o = *read[i];
            if (used[i] || o.track != e.track) continue;
            const double df = o.first + offset_steps - e.first;
            const double dl = o.last + offset_steps - e.last;
            if (std::abs(df) > 1.5 || std::abs(dl) > 1.5) continue;
            used[i] = 1;
            found = true;
            ++v.within;
            if (std::abs(df) < 0.5 && std::abs(dl) < 0.5) ++v.exact;
        }
        if (!found)
            v.missing.push_back("piste " + std::to_string(e.track) + " pas " +
                                std::to_string(e.first) + "-" + std::to_string(e.last));
    }
    for (std::size_t i = 0; i < read.size(); ++i)
        if (!used[i])
            v.added.push_back("piste " + std::to_string(read[i]->track) + " pas " +
                              std::to_string(read[i]->first) + "-" + std::to_string(read[i]->last));
    return v;
}

} // namespace grivo::test
