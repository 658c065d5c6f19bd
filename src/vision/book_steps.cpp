#include "vision/book_steps.h"

#include "app/numbers.h"
#include "score/stops.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace grivo::vision {

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

// The mean of numbers known only to a whole number, in (-0.5, 0.5].
double circular_mean(const std::vector<double>& v) {
    double s = 0, c = 0;
    for (double x : v) {
        s += std::sin(kTwoPi * x);
        c += std::cos(kTwoPi * x);
    }
    if (s == 0 && c == 0) return 0;
    return std::atan2(s, c) / kTwoPi;
}

double wrapped(double x) { // to (-0.5, 0.5]
    return x - std::ceil(x - 0.5);
}

// (F + L) / 2 of an opening from y0 to y1 mm.
double middle_steps(double y0, double y1, double stretch, const Instrument& in) {
    return (y0 + y1) / 2 * stretch / in.pas_mm + in.h - in.p / 2.0;
}

// L - F, the length less the punch's, less the enlargement.
double length_steps(double y0, double y1, const Instrument& in) {
    return (y1 - y0 - in.punch_mm) / in.pas_mm;
}

long whole_steps(double y0, double y1, double enlargement, const Instrument& in) {
    return std::max(0L, std::lround(length_steps(y0, y1, in) - enlargement));
}

// How closely the openings' middles fall on the grid at `stretch` (1: all on it), and where.
std::pair<double, double> grid_fit(const std::vector<double>& middles,
                                   const std::vector<double>& halves, double stretch,
                                   const Instrument& in) {
    double s = 0, c = 0;
    for (std::size_t i = 0; i < middles.size(); ++i) {
        const double m = middles[i] * stretch / in.pas_mm - halves[i];
        s += std::sin(kTwoPi * m);
        c += std::cos(kTwoPi * m);
    }
    const double n = static_cast<double>(middles.size());
    return {std::hypot(s, c) / n, std::atan2(s, c) / kTwoPi};
}

} // namespace

StepGrid step_grid(const std::vector<MeasuredOpening>& openings, const Instrument& in) {
    StepGrid g;
    std::vector<double> lengths, widths;
    for (const MeasuredOpening& o : openings)
        if (!o.cut) {
            lengths.push_back(length_steps(o.y0_mm, o.y1_mm, in));
            if (o.w_mm > 0) widths.push_back(o.w_mm);
        }
    if (lengths.empty()) return g;
    // The width across tells the enlargement roughly (a worn hole is worn all round); the
    // lengths, which differ from it by whole steps, tell it to a fraction.
    double rough = 0;
    if (!widths.empty()) {
        std::nth_element(widths.begin(), widths.begin() + static_cast<long>(widths.size() / 2),
                         widths.end());
        rough = (widths[widths.size() / 2] - in.punch_mm) / in.pas_mm;
    }
    g.enlargement = rough + wrapped(circular_mean(lengths) - rough);

    // The stretch that puts the middles on the grid best, within 0.6 % (a scanner's step
    // along its glass is seldom farther off), then the shift of the grid.
    std::vector<double> middles, halves;
    for (const MeasuredOpening& o : openings)
        if (!o.cut) {
            middles.push_back((o.y0_mm + o.y1_mm) / 2);
            halves.push_back(whole_steps(o.y0_mm, o.y1_mm, g.enlargement, in) / 2.0 - in.h +
                             in.p / 2.0);
        }
    double best = 1, top = -1;
    for (double step : {2e-4, 1e-5}) {
        const double from = step > 1e-4 ? 0.994 : best - 2e-4,
                     to = step > 1e-4 ? 1.006 : best + 2e-4;
        for (double s = from; s <= to + 1e-12; s += step) {
            const double r = grid_fit(middles, halves, s, in).first;
            if (r > top) {
                top = r;
                best = s;
            }
        }
    }
    g.stretch = best;
    g.shift = grid_fit(middles, halves, best, in).second;
    return g;
}

StepSpan steps_of(double y0_mm, double y1_mm, const StepGrid& grid, const Instrument& in) {
    const long n = whole_steps(y0_mm, y1_mm, grid.enlargement, in);
    StepSpan s;
    s.first = std::lround(middle_steps(y0_mm, y1_mm, grid.stretch, in) - n / 2.0 - grid.shift);
    s.last = s.first + n;
    return s;
}

BookOfOpenings book_of(const std::vector<OpeningRead>& openings, const Instrument& in) {
    BookOfOpenings out;
    if (openings.empty()) return out;
    // A plan whose notes are the tracks' own numbers, so that each opening lands on its track
    // whatever notes the scale plays.
    std::vector<std::string> entries;
    for (const OpeningRead& o : openings) {
        const std::string code = digit_pattern(o.track, 5);
        entries.push_back(score::note_start_entry(static_cast<double>(o.first), code,
                                                  static_cast<double>(o.last)));
        entries.push_back(score::note_end_entry(static_cast<double>(o.last), code));
    }
    const score::StopsResult stops = score::calcul_pas_y(score::PunchList(entries), in.p);
    score::BookSettings s = in.settings;
    for (std::size_t j = 0; j < s.Note.size(); ++j)
        s.Note[j] = std::to_string(j + 1);
    const score::BookGeometry g = score::book_geometry(stops.list, s);
    out.punches = static_cast<long>(g.punches.size());

    // Openings joined by a bridge of the bridge rule are one note.
    std::map<std::pair<int, double>, bool> bridged; // (track, near edge of the later opening)
    for (const score::Bridge& b : g.bridges)
        bridged[{b.track, b.y1}] = true;
    std::vector<const score::Opening*> by_track;
    for (const score::Opening& o : g.openings)
        by_track.push_back(&o);
    std::stable_sort(by_track.begin(), by_track.end(),
                     [](const score::Opening* a, const score::Opening* b) {
                         return a->track != b->track ? a->track < b->track : a->y0 < b->y0;
                     });
    const double half = g.punch_mm / 2;
    for (const score::Opening* o : by_track) {
        const long first = g.punches[g.punches_by_track[o->first]].step;
        const long last = g.punches[g.punches_by_track[o->first + o->count - 1]].step;
        const auto joined =
            bridged.find({o->track, g.punches[g.punches_by_track[o->first]].y_mm - half});
        if (!out.notes.empty() && out.notes.back().track == o->track && joined != bridged.end()) {
            out.notes.back().last = last;
            ++out.notes.back().openings;
            continue;
        }
        NoteRead n;
        n.track = o->track;
        n.note = in.empty.tracks[static_cast<std::size_t>(o->track - 1)].note;
        n.first = first;
        n.last = last;
        n.openings = 1;
        out.notes.push_back(n);
    }
    std::stable_sort(out.notes.begin(), out.notes.end(), [](const NoteRead& a, const NoteRead& b) {
        return a.first != b.first ? a.first < b.first : a.track < b.track;
    });
    return out;
}

} // namespace grivo::vision
