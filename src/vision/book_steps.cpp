#include "vision/book_steps.h"

#include "app/numbers.h"
#include "score/stops.h"

#include <algorithm>
#include <cmath>
#include <complex>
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

double median_of(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// (F + L) / 2 of an opening from y0 to y1 mm.
double middle_steps(double y0, double y1, double stretch, const Instrument& in) {
    return (y0 + y1) / 2 * stretch / in.pas_mm + in.h - in.p / 2.0;
}

// L - F, the length less the punch's, less the enlargement.
double length_steps(double y0, double y1, double stretch, const Instrument& in) {
    return ((y1 - y0) * stretch - in.punch_mm) / in.pas_mm;
}

long whole_steps(double y0, double y1, double stretch, double enlargement, const Instrument& in) {
    return std::max(0L, std::lround(length_steps(y0, y1, stretch, in) - enlargement));
}

// The openings seen whole, with what the fit needs of them.
struct Seen {
    double middle = 0, length = 0; // mm along, as measured
};

// The enlargement at `stretch`: the widths tell it roughly (a worn hole is worn all round), the
// lengths, which differ from it by whole steps, to a fraction.
double enlargement_at(const std::vector<Seen>& seen, double rough, double stretch,
                      const Instrument& in) {
    std::vector<double> lengths;
    for (const Seen& o : seen)
        lengths.push_back(length_steps(0, o.length, stretch, in));
    return rough + wrapped(circular_mean(lengths) - rough);
}

struct GridFit {
    double r = -1;    // how closely the middles fall on the grid (1: all on it)
    double phase = 0; // and where, in steps
    double enlargement = 0;
    double stretch = 1, shear = 0;
};

// The stretch and the shear that put the middles of the openings on the grid best, from a grid
// of them, coarse then fine about the best. At one stretch the openings of a track turn
// together with the shear: their sum is taken once per track.
struct Search {
    std::vector<Seen> seen;
    std::vector<double> tracks; // the tracks' places across, mm
    std::vector<int> track_of;  // of each opening seen, an index in `tracks`
    double rough = 0;           // the enlargement the widths tell
    GridFit top;

    Search(const std::vector<MeasuredOpening>& openings, const Instrument& in) {
        std::vector<double> widths;
        for (const MeasuredOpening& o : openings)
            if (!o.cut) {
                const double x = o.track >= 1 && o.track <= static_cast<int>(in.x_mm.size())
                                     ? in.x_mm[static_cast<std::size_t>(o.track - 1)]
                                     : 0.0;
                seen.push_back({(o.y0_mm + o.y1_mm) / 2, o.y1_mm - o.y0_mm});
                auto it = std::find(tracks.begin(), tracks.end(), x);
                track_of.push_back(static_cast<int>(it - tracks.begin()));
                if (it == tracks.end()) tracks.push_back(x);
                if (o.w_mm > 0) widths.push_back(o.w_mm);
            }
        if (!widths.empty()) rough = (median_of(widths) - in.punch_mm) / in.pas_mm;
    }

    // Every stretch from s0 to s1 by ds, and at each every shear from e0 to e1 by de.
    void over(double s0, double s1, double ds, double e0, double e1, double de,
              const Instrument& in) {
        std::vector<std::complex<double>> sums(tracks.size());
        const double n = static_cast<double>(seen.size());
        for (double s = s0; s <= s1 + 1e-12; s += ds) {
            const double enlargement = enlargement_at(seen, rough, s, in);
            std::fill(sums.begin(), sums.end(), std::complex<double>(0, 0));
            for (std::size_t k = 0; k < seen.size(); ++k) {
                const Seen& o = seen[k];
                const double half = whole_steps(0, o.length, s, enlargement, in) / 2.0;
                const double m = middle_steps(o.middle, o.middle, s, in) - half;
                sums[static_cast<std::size_t>(track_of[k])] += std::polar(1.0, kTwoPi * m);
            }
            for (double e = e0; e <= e1 + 1e-12; e += de) {
                std::complex<double> total(0, 0);
                for (std::size_t t = 0; t < tracks.size(); ++t)
                    total += sums[t] * std::polar(1.0, kTwoPi * e * tracks[t] / in.pas_mm);
                const double r = std::abs(total) / n;
                if (r > top.r) {
                    top.r = r;
                    top.phase = std::arg(total) / kTwoPi;
                    top.enlargement = enlargement;
                    top.stretch = s;
                    top.shear = e;
                }
            }
        }
    }
};

// The openings' phases on the grid `g`, their circular mean over 30 mm every 5 mm along the
// book, followed from its start (each mean on the branch nearest the one before, the first
// within half a step of the grid's own start): the drift from g's shift, when it wanders by
// more than 0.3 step.
std::vector<std::pair<double, double>> drift_of(const std::vector<Seen>& seen, const StepGrid& g,
                                                const Instrument& in) {
    constexpr double kHalfWindow = 15, kEvery = 5, kLeast = 0.3;
    std::vector<std::pair<double, double>> phases; // (middle mm, phase in steps)
    for (const Seen& o : seen) {
        const double half = whole_steps(0, o.length, g.stretch, g.enlargement, in) / 2.0;
        phases.push_back({o.middle, middle_steps(o.middle, o.middle, g.stretch, in) - half});
    }
    if (phases.size() < 8) return {};
    std::sort(phases.begin(), phases.end());
    std::vector<std::pair<double, double>> out;
    const double from = phases.front().first, to = phases.back().first;
    std::size_t a = 0, b = 0;
    for (double c = from; c <= to + 1e-9; c += kEvery) {
        while (a < phases.size() && phases[a].first < c - kHalfWindow)
            ++a;
        while (b < phases.size() && phases[b].first <= c + kHalfWindow)
            ++b;
        if (b - a < 4) continue;
        std::complex<double> sum(0, 0);
        for (std::size_t k = a; k < b; ++k)
            sum += std::polar(1.0, kTwoPi * phases[k].second);
        if (std::abs(sum) < 0.5 * static_cast<double>(b - a)) continue; // no grid seen there
        const double mean = std::arg(sum) / kTwoPi;
        const double before = out.empty() ? 0.0 : out.back().second;
        out.push_back({c, mean + std::round(before - mean)});
    }
    double low = 1e18, high = -1e18;
    for (auto& [y, phase] : out) {
        phase -= g.shift;
        low = std::min(low, phase);
        high = std::max(high, phase);
    }
    if (out.empty() || high - low <= kLeast) return {};
    return out;
}

} // namespace

StepGrid step_grid(const std::vector<MeasuredOpening>& openings, const Instrument& in) {
    StepGrid g;
    Search search(openings, in);
    if (search.seen.empty()) return g;
    // The stretch that puts the middles on the grid best, within 0.6 % (a scanner's step along
    // its glass is seldom farther off), then the shift of the grid.
    search.over(0.994, 1.006, 2e-4, 0, 0, 1, in);
    const double coarse = search.top.stretch;
    search.over(coarse - 2e-4, coarse + 2e-4, 1e-5, 0, 0, 1, in);
    g.stretch = search.top.stretch;
    g.enlargement = search.top.enlargement;
    g.shift = search.top.phase;
    g.drift = drift_of(search.seen, g, in);
    return g;
}

double StepGrid::drift_at(double y_mm) const {
    if (drift.empty()) return 0;
    if (y_mm <= drift.front().first) return drift.front().second;
    if (y_mm >= drift.back().first) return drift.back().second;
    const auto b = std::lower_bound(drift.begin(), drift.end(), std::make_pair(y_mm, -1e300));
    const auto a = b - 1;
    const double t = (y_mm - a->first) / (b->first - a->first);
    return a->second + (b->second - a->second) * t;
}

RowFit photo_rows(const std::vector<MeasuredOpening>& openings, const Instrument& in) {
    RowFit f;
    Search search(openings, in);
    if (search.seen.empty()) return f;
    // A camera tilted by 15 degrees leaves the rows up to 4 % long or short at the middle of
    // the cardboard, and leaning up to 4 %.
    search.over(0.94, 1.06, 4e-4, -0.06, 0.06, 1.5e-3, in);
    const double s = search.top.stretch, e = search.top.shear;
    search.over(s - 4e-4, s + 4e-4, 2e-5, e - 1.5e-3, e + 1.5e-3, 1e-4, in);
    f.stretch = search.top.stretch;
    f.shear = search.top.shear;
    return f;
}

double Bow::growth_at(double y_mm) const {
    if (growth.empty()) return 0;
    if (y_mm <= growth.front().first) return growth.front().second;
    if (y_mm >= growth.back().first) return growth.back().second;
    const auto b = std::lower_bound(growth.begin(), growth.end(), std::make_pair(y_mm, -1e300));
    const auto a = b - 1;
    const double t = (y_mm - a->first) / (b->first - a->first);
    return a->second + (b->second - a->second) * t;
}

double Bow::true_mm(double y_mm) const {
    return about + (y_mm - about) / (1 + growth_at(y_mm));
}

double bow_about(const std::vector<MeasuredOpening>& openings, Bow bow, const Instrument& in,
                 double from, double to) {
    double best = (from + to) / 2, top = -1;
    std::vector<MeasuredOpening> moved = openings;
    for (double about = from; about <= to + 1e-9; about += 5) {
        bow.about = about;
        for (std::size_t k = 0; k < openings.size(); ++k) {
            moved[k].y0_mm = bow.true_mm(openings[k].y0_mm);
            moved[k].y1_mm = bow.true_mm(openings[k].y1_mm);
        }
        Search search(moved, in);
        if (search.seen.empty()) return best;
        search.over(0.994, 1.006, 2e-4, 0, 0, 1, in);
        if (search.top.r > top) {
            top = search.top.r;
            best = about;
        }
    }
    return best;
}

StepSpan steps_of(double y0_mm, double y1_mm, const StepGrid& grid, const Instrument& in) {
    const long n = whole_steps(y0_mm, y1_mm, grid.stretch, grid.enlargement, in);
    StepSpan s;
    s.first = std::lround(middle_steps(y0_mm, y1_mm, grid.stretch, in) - n / 2.0 - grid.shift -
                          grid.drift_at((y0_mm + y1_mm) / 2));
    s.last = s.first + n;
    return s;
}

double step_at(double y_mm, const StepGrid& grid, const Instrument& in) {
    return middle_steps(y_mm, y_mm, grid.stretch, in) - grid.shift - grid.drift_at(y_mm);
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
