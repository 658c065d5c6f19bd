#include "vision/stitch.h"

#include "vision/book_steps.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace grivo::vision {

namespace {

// Openings by track, each track's by first step.
using ByTrack = std::map<int, std::vector<const OpeningRead*>>;

ByTrack by_track(const Reading& r) {
    ByTrack out;
    for (const OpeningRead& o : r.openings)
        out[o.track].push_back(&o);
    for (auto& [track, list] : out)
        std::sort(list.begin(), list.end(),
                  [](const OpeningRead* a, const OpeningRead* b) { return a->first < b->first; });
    return out;
}

enum class Seen { Matched, Exact, Cut, Missing };

// Whether the other image shows opening `o` (its steps moved by `by` into the other's) on its
// track within a step at each end: seen whole (exactly), cut by the other's edge, or missing.
Seen seen_in(const OpeningRead& o, long by, const ByTrack& other) {
    const auto it = other.find(o.track);
    if (it == other.end()) return Seen::Missing;
    const long first = o.first + by, last = o.last + by;
    bool cut = false;
    for (const OpeningRead* q : it->second) {
        if (q->first > last + 1) break;
        if (q->last < first - 1) continue;
        if (q->cut) {
            cut = true;
            continue;
        }
        if (std::abs(q->first - first) <= 1 && std::abs(q->last - last) <= 1)
            return q->first == first && q->last == last ? Seen::Exact : Seen::Matched;
    }
    return cut ? Seen::Cut : Seen::Missing;
}

struct Score {
    long offset = 0;
    int matched = 0, exact = 0, missing = 0;
    // Readings err now and then by a hole: one missing for eight found is still a join.
    bool acceptable() const { return matched >= 3 && missing * 8 <= matched; }
    // Each opening found counts, once more when exactly where the readings put it (an offset
    // one step off finds as many within a step); each missing weighs eight found: an offset
    // that puts a row of evenly spaced holes on itself misses the row's ends.
    int value() const { return matched + exact - 8 * missing; }
};

} // namespace

Join join_of(const Reading& earlier, const Reading& later, const Instrument& in) {
    Join join;
    const double la = earlier.end_step, lb = later.end_step;
    const double least = kLeastOverlapMm / in.pas_mm - 1; // a step for where the ends are seen
    const ByTrack a = by_track(earlier), b = by_track(later);
    // The later image starts within the earlier, and goes on past its end.
    const long k0 = std::max(0L, static_cast<long>(std::floor(la - lb)) + 1);
    const long k1 = static_cast<long>(std::floor(la - least));
    // Steps are the punches' centres: an opening lies inside an image when its punches' ends
    // do, with a step to spare.
    const double margin = in.punch_mm / 2 / in.pas_mm + 1;
    // Where each image shows each track, in its own steps.
    auto shown = [](const Reading& r, int track) {
        for (const TrackLine& t : r.tracks)
            if (t.track == track) return std::make_pair(t.from_step, t.to_step);
        return std::make_pair(0.0, r.end_step);
    };
    auto inside = [&](const OpeningRead& o, long by, const Reading& r) {
        const auto [from, to] = shown(r, o.track);
        return o.first + by >= from + margin && o.last + by <= to - margin;
    };
    std::vector<Score> scores;
    for (long k = k0; k <= k1; ++k) {
        Score s;
        s.offset = k;
        // What each should see of the other: the openings seen whole that lie inside both.
        for (const OpeningRead& o : earlier.openings) {
            if (o.cut || !inside(o, -k, later)) continue;
            const Seen v = seen_in(o, -k, b);
            s.matched += v == Seen::Matched || v == Seen::Exact;
            s.exact += v == Seen::Exact;
            s.missing += v == Seen::Missing;
        }
        for (const OpeningRead& o : later.openings) {
            if (o.cut || !inside(o, k, earlier)) continue;
            s.missing += seen_in(o, k, a) == Seen::Missing;
        }
        scores.push_back(s);
    }
    const Score* best = nullptr;
    for (const Score& s : scores)
        if (s.acceptable() && (!best || s.value() > best->value())) best = &s;
    if (!best) {
        // Too few openings seen whole in the earlier image's last 20 mm to tell.
        int few = 0;
        for (const OpeningRead& o : earlier.openings)
            few += !o.cut && o.first >= la - least;
        join.kind = few < 3 ? Jonction::SansTrous : Jonction::Differente;
        return join;
    }
    for (const Score& s : scores)
        if (s.acceptable() && std::abs(s.offset - best->offset) > 2 &&
            s.value() * 5 >= best->value() * 4) {
            join.kind = Jonction::Ambigue;
            return join;
        }
    join.kind = Jonction::Faite;
    join.offset = best->offset;
    join.overlap_mm = (la - static_cast<double>(best->offset)) * in.pas_mm;
    join.matched = best->matched;
    return join;
}

namespace {

struct Piece {
    OpeningRead o;
    double trust = 0; // steps from its image's nearer end: farther in is better seen
};

// The ends of the openings seen in several images, from the image that sees each end best
// (not cut by its edge, farthest inside it).
OpeningRead merged(const std::vector<const Piece*>& group) {
    const Piece* near = nullptr;
    const Piece* far = nullptr;
    const Piece* whole = group.front();
    for (const Piece* p : group) {
        if (!p->o.cut_start && (!near || p->trust > near->trust)) near = p;
        if (!p->o.cut_end && (!far || p->trust > far->trust)) far = p;
        if (p->trust > whole->trust) whole = p;
    }
    OpeningRead o = whole->o;
    o.first = group.front()->o.first;
    o.y0_mm = group.front()->o.y0_mm;
    o.last = group.front()->o.last;
    o.y1_mm = group.front()->o.y1_mm;
    for (const Piece* p : group) {
        if (p->o.first < o.first) {
            o.first = p->o.first;
            o.y0_mm = p->o.y0_mm;
        }
        if (p->o.last > o.last) {
            o.last = p->o.last;
            o.y1_mm = p->o.y1_mm;
        }
    }
    o.cut_start = !near;
    o.cut_end = !far;
    if (near) {
        o.first = near->o.first;
        o.y0_mm = near->o.y0_mm;
    }
    if (far) {
        o.last = far->o.last;
        o.y1_mm = far->o.y1_mm;
    }
    o.cut = o.cut_start || o.cut_end;
    return o;
}

bool overlapping(long a0, long a1, long b0, long b1) {
    return a0 <= b1 + 1 && b0 <= a1 + 1;
}

} // namespace

Reading stitched(const std::vector<Reading>& images, const std::vector<long>& offsets,
                 const Instrument& in) {
    Reading book;
    if (images.empty()) return book;
    const Reading& first = images.front();
    book.start_seen = first.start_seen;
    book.mirrored = first.mirrored;
    book.mirror_known = first.mirror_known;
    book.light_holes = first.light_holes;
    book.angle_deg = first.angle_deg;
    book.dpi = first.dpi;
    book.left = first.left;
    book.right = first.right;
    book.tracks = first.tracks;

    // The openings at the book's steps, by track, each seen twice made one.
    std::map<int, std::vector<Piece>> pieces;
    for (std::size_t k = 0; k < images.size(); ++k) {
        const long by = offsets[k];
        const double mm = static_cast<double>(by) * in.pas_mm;
        for (const OpeningRead& o : images[k].openings) {
            Piece p{o, std::min(static_cast<double>(o.first), images[k].end_step - o.last)};
            p.o.first += by;
            p.o.last += by;
            p.o.y0_mm += mm;
            p.o.y1_mm += mm;
            p.o.image = static_cast<int>(k);
            pieces[o.track].push_back(p);
        }
        book.length_mm = std::max(book.length_mm, mm + images[k].length_mm);
        book.end_step = std::max(book.end_step, static_cast<double>(by) + images[k].end_step);
        for (const std::string& remark : images[k].remarks)
            if (std::find(book.remarks.begin(), book.remarks.end(), remark) == book.remarks.end())
                book.remarks.push_back(remark);
    }
    for (auto& [track, list] : pieces) {
        std::stable_sort(list.begin(), list.end(),
                         [](const Piece& a, const Piece& b) { return a.o.first < b.o.first; });
        std::vector<const Piece*> group;
        long g0 = 0, g1 = 0;
        auto flush = [&] {
            if (!group.empty()) book.openings.push_back(merged(group));
            group.clear();
        };
        for (const Piece& p : list) {
            bool joins = !group.empty() && overlapping(p.o.first, p.o.last, g0, g1);
            for (const Piece* q : group)
                joins = joins && q->o.image != p.o.image; // one image sees an opening once
            if (!joins) {
                flush();
                g0 = p.o.first;
                g1 = p.o.last;
            }
            group.push_back(&p);
            g0 = std::min(g0, p.o.first);
            g1 = std::max(g1, p.o.last);
        }
        flush();
    }

    // Doubtful holes: one seen twice once, none where another image sees an opening (a hole
    // cut short by an image's edge is whole in the next).
    for (std::size_t k = 0; k < images.size(); ++k) {
        const long by = offsets[k];
        const double mm = static_cast<double>(by) * in.pas_mm;
        for (DoubtfulHole d : images[k].doubtful) {
            d.first += by;
            d.last += by;
            d.y_mm += mm;
            d.image = static_cast<int>(k);
            bool known = false;
            for (const OpeningRead& o : book.openings)
                known = known || (o.track == d.track && o.image != d.image &&
                                  overlapping(o.first, o.last, d.first, d.last));
            for (const DoubtfulHole& e : book.doubtful)
                known = known || (e.image != d.image && e.track == d.track &&
                                  overlapping(e.first, e.last, d.first, d.last));
            if (!known) book.doubtful.push_back(d);
        }
        for (FoldRead f : images[k].folds) {
            f.y_mm += mm;
            f.image = static_cast<int>(k);
            bool known = false;
            for (const FoldRead& e : book.folds)
                known = known || (e.image != f.image && std::abs(e.y_mm - f.y_mm) < 3);
            if (!known) book.folds.push_back(f);
        }
    }
    std::stable_sort(book.doubtful.begin(), book.doubtful.end(),
                     [](const DoubtfulHole& a, const DoubtfulHole& b) { return a.y_mm < b.y_mm; });
    std::stable_sort(book.folds.begin(), book.folds.end(),
                     [](const FoldRead& a, const FoldRead& b) { return a.y_mm < b.y_mm; });
    const BookOfOpenings notes = book_of(book.openings, in);
    book.notes = notes.notes;
    book.punches = notes.punches;
    return book;
}

} // namespace grivo::vision
