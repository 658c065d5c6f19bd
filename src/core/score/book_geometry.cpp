/*
 * Works out where every punch of a plan falls on the cardboard and groups the punches into
 * openings and bridges, then answers lookups by position, step and time. book_geometry checks the
 * settings, places the tracks, walks the plan for its punches, gathers the notes the scale lacks,
 * and last builds the openings from the punches. A memo carried between calls lets the walk and
 * the search for missing notes redo just the stretch of entries that differs, as long as the
 * settings are equal. The lookups are binary searches, so they need the sorted lists and the
 * longest lengths that book_geometry leaves in its result.
 */
#include "score/book_geometry.h"

#include "app/numbers.h"
#include "score/entry_fields.h"
#include "score/step_walk.h"
#include "score/touching_openings.h"
#include "score/track_states.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace grivo::score {

namespace {

// Note(j) as a MIDI note number; -1 for 0 (a track that plays no note) and for what is none.
int midi_note(const std::string& text) {
    // Fractions and numbers outside 1..127 give -1, so the cast below is exact.
    const double n = val(text);
    if (n != std::floor(n) || n <= 0 || n > 127) return -1;
    return static_cast<int>(n);
}

// Where a plan differs from the one before: entries [d, now.size() - c) of the new list take
// the place of entries [d, old.size() - c) of the old one.
struct Changes {
    std::size_t d = 0, c = 0;
};

Changes changes(const std::vector<std::string>& old, const std::vector<std::string>& now) {
    const std::size_t n = std::min(old.size(), now.size());
    Changes ch;
    while (ch.d < n && old[ch.d] == now[ch.d])
        ++ch.d;
    // The suffix is counted only over what the prefix leaves of the shorter list, so the two never
    // overlap. From A A to A A A, d is 2 and c is 0: one entry added at place 2, none replaced.
    while (ch.c < n - ch.d && old[old.size() - 1 - ch.c] == now[now.size() - 1 - ch.c])
        ++ch.c;
    return ch;
}

// Positions of the walk kept this many entries apart at least.
constexpr std::size_t kEntriesPerReprise = 256;

// The punches of the book, with the run's own walk: its events, passes and visits. With a
// memo of the same settings, from its last position before entry ch.d (the state there depends
// on the entries up to that one), until a position past the entries changed where the old walk
// stood in the same state; the old punches and positions from there on follow.
void walk(const PunchList& plan, const BookSettings& s, BookGeometry& g, BookGeometryMemo& memo,
          bool same, Changes ch) {
    using Reprise = BookGeometryMemo::Reprise;
    const std::vector<std::string>& list = plan.entries();
    std::vector<Reprise> reprises;
    score::TrackStates pistes;
    score::Marche depart;
    // The kept positions are in ascending entry order. One at ch.d itself is passed over, since
    // the state there already depends on the entry that changed.
    const auto first_after = std::partition_point(memo.reprises.begin(), memo.reprises.end(),
                                                  [&](const Reprise& r) { return r.k < ch.d; });
    if (same && first_after != memo.reprises.begin()) {
        const Reprise& r = *(first_after - 1);
        // The position restarted from is kept too, so reprises is never empty when the walk reads
        // its back().
        reprises.assign(memo.reprises.begin(), first_after);
        pistes = r.pistes;
        depart = score::Marche(r.k, r.sens);
        // r.punches counts the punches made before that position; these stand as they were, and
        // the walk adds the following ones.
        g.punches.assign(memo.punches.begin(),
                         memo.punches.begin() + static_cast<std::ptrdiff_t>(r.punches));
    } else {
        score::reset_tracks(pistes, static_cast<int>(s.Note.size()));
        // Entry 0 is a position of its own, with no punch made yet, so a later call can restart
        // from the beginning of the list.
        reprises.push_back({0, score::ScanDirection::Ascending, pistes, 0});
    }

    // The entries from `unchanged` on are those of the old list from `unchanged_old` on.
    const std::size_t unchanged = list.size() - ch.c;
    const std::size_t unchanged_old = memo.list.size() - ch.c;
    std::size_t old = 0; // the old position looked at next
    std::optional<std::size_t> joined;

    score::Parcours p;
    p.notes = [&s] { return s.Note; };
    p.notes_fixes = &s.Note;
    p.continuer = [&joined] { return !joined; };
    p.visite = [&g](int j, const score::EntryFields& e) {
        const BookTrack& t = g.tracks[static_cast<std::size_t>(j - 1)];
        Punch punch;
        punch.track = j;
        punch.step = static_cast<long>(e.step);
        punch.note = t.note;
        punch.x_mm = t.x_mm;
        punch.y_mm = punch_centre_mm(g, e.step);
        punch.at_stop = e.kind == score::EntryKind::Pasy;
        g.punches.push_back(punch);
        return true;
    };
    // Looks for the point where the rest of the old walk can be reused. Entry, direction and track
    // states must all agree: with the same remaining entries, a difference in any of them could
    // still lead to other punches.
    p.reprise = [&](const score::Marche& m) {
        const std::size_t k = m.entree();
        if (same && k >= unchanged) {
            // The same entry counted in the old list: if 3 entries were added and the unchanged
            // part starts at 603 instead of 600, entry 703 was entry 700.
            const std::size_t k_old = k - unchanged + unchanged_old;
            while (old < memo.reprises.size() && memo.reprises[old].k < k_old)
                ++old;
            if (old < memo.reprises.size() && memo.reprises[old].k == k_old &&
                memo.reprises[old].sens == m.sens() && memo.reprises[old].pistes == pistes) {
                // Returns without keeping this position, because the splice after the walk copies
                // it from the memo; keeping it here would list it twice.
                joined = old;
                return;
            }
        }
        if (k >= reprises.back().k + kEntriesPerReprise)
            reprises.push_back({k, m.sens(), pistes, g.punches.size()});
    };
    score::parcours(list, pistes, p, depart);

    if (joined) {
        // Old punches from `from` on follow the `made` punches of the new walk. Their steps need
        // no shift, since they come from entries whose text is identical; only list indices
        // change.
        const std::size_t from = memo.reprises[*joined].punches;
        const std::size_t made = g.punches.size();
        g.punches.insert(g.punches.end(), memo.punches.begin() + static_cast<std::ptrdiff_t>(from),
                         memo.punches.end());
        for (std::size_t i = *joined; i < memo.reprises.size(); ++i) {
            Reprise r = memo.reprises[i];
            // Rebased to the new lists. With 2000 punches before the join in the old walk and 2005
            // now, a position that had 2100 gets 2105.
            r.k = r.k - unchanged_old + unchanged;
            r.punches = r.punches - from + made;
            reprises.push_back(std::move(r));
        }
    }
    // Replaced only now, as the splice above still reads the old positions and punches. The
    // punches are stored before openings() gives them their opening index, which it sets afresh
    // for each punch on every call.
    memo.reprises = std::move(reprises);
    memo.punches = g.punches;
}

// The "NOTE" entries of [from, to) the scale lacks, with their entries.
void notes_hors_gamme(const std::vector<std::string>& list, const std::vector<double>& scale,
                      std::size_t from, std::size_t to, BookGeometry& g,
                      std::vector<std::size_t>& ks) {
    for (std::size_t k = from; k < to; ++k) {
        const score::EntryFields e = score::read_entry(list[k]);
        if (e.kind != score::EntryKind::Note) continue;
        // Compared as numbers, not as text, so two ways of writing the same pitch match.
        if (std::find(scale.begin(), scale.end(), e.note) != scale.end()) continue;
        g.hors_gamme.push_back(
            {static_cast<int>(e.note), static_cast<long>(e.step), temps_du_pas_ms(g, e.step)});
        ks.push_back(k);
    }
}

// Those of the old list before and after the entries changed are kept, the others read.
void notes_hors_gamme(const PunchList& plan, const BookSettings& s, BookGeometry& g,
                      BookGeometryMemo& memo, bool same, Changes ch) {
    const std::vector<std::string>& list = plan.entries();
    std::vector<double> scale;
    for (const std::string& note : s.Note)
        scale.push_back(val(note));
    std::vector<std::size_t> ks;
    std::size_t i = 0;
    if (same)
        for (; i < memo.hors_gamme_k.size() && memo.hors_gamme_k[i] < ch.d; ++i) {
            g.hors_gamme.push_back(memo.hors_gamme[i]);
            ks.push_back(memo.hors_gamme_k[i]);
        }
    const std::size_t unchanged = list.size() - ch.c;
    notes_hors_gamme(list, scale, same ? ch.d : 0, same ? unchanged : list.size(), g, ks);
    if (same) {
        const std::size_t unchanged_old = memo.list.size() - ch.c;
        for (; i < memo.hors_gamme_k.size(); ++i) {
            // Notes of the entries that were replaced are dropped; their successors have just been
            // read from the new list.
            if (memo.hors_gamme_k[i] < unchanged_old) continue;
            g.hors_gamme.push_back(memo.hors_gamme[i]);
            ks.push_back(memo.hors_gamme_k[i] - unchanged_old + unchanged);
        }
    }
    memo.hors_gamme = g.hors_gamme;
    memo.hors_gamme_k = std::move(ks);
}

// Openings and bridges, track by track.
void openings(const BookSettings& s, BookGeometry& g) {
    auto& order = g.punches_by_track;
    // An index sorted by track, then step, while g.punches keeps the order of the walk. Equal
    // punches stay in walk order, which punch_of relies on to return the earliest.
    order.resize(g.punches.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&g](std::size_t a, std::size_t b) {
        const Punch &pa = g.punches[a], &pb = g.punches[b];
        return pa.track != pb.track ? pa.track < pb.track : pa.step < pb.step;
    });
    const double half = g.punch_mm / 2;
    const double period = g.p + s.PontY; // bridge period P, in punch steps
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Punch& p = g.punches[order[i]];
        // Punches of a track join while their centres are at most one punch length apart, within
        // kTouch. With a 3 mm punch and 1 mm steps, steps 10 and 13 share an opening.
        const bool opens = i == 0 || g.punches[order[i - 1]].track != p.track ||
                           p.y_mm - g.punches[order[i - 1]].y_mm > g.punch_mm + kTouch;
        if (opens) {
            // A gap counts as a bridge only when the next punch comes within one bridge period; a
            // wider gap separates two notes. With p = 3 and PontY = 2, punches at steps 10 and 15
            // have a bridge between them, those at 10 and 16 do not.
            if (i > 0 && g.punches[order[i - 1]].track == p.track && s.PontY > 0 &&
                p.step - g.punches[order[i - 1]].step <= period) {
                // Must come before the new opening is pushed: back() is still the one before the
                // gap, and its far edge is where the bridge starts.
                g.bridges.push_back({p.track, p.x_mm, g.openings.back().y1, p.y_mm - half});
            }
            Opening o;
            o.track = p.track;
            o.note = p.note;
            // A place in punches_by_track, not in g.punches: the opening's punches are the `count`
            // entries of that index from here on.
            o.first = i;
            o.x_mm = p.x_mm;
            o.y0 = p.y_mm - half;
            g.openings.push_back(o);
        }
        Opening& o = g.openings.back();
        ++o.count;
        o.y1 = p.y_mm + half;
        // Provisional, in track order; renumbered below once the openings are sorted.
        g.punches[order[i]].opening = g.openings.size() - 1;
    }
    // By near edge; the punches keep the index of their opening.
    std::vector<std::size_t> by_y(g.openings.size());
    for (std::size_t i = 0; i < by_y.size(); ++i)
        by_y[i] = i;
    std::stable_sort(by_y.begin(), by_y.end(), [&g](std::size_t a, std::size_t b) {
        return g.openings[a].y0 < g.openings[b].y0;
    });
    // The inverse of by_y: place[old index] is the new index, used to renumber the punches.
    std::vector<std::size_t> place(by_y.size());
    std::vector<Opening> sorted;
    sorted.reserve(by_y.size());
    for (std::size_t i = 0; i < by_y.size(); ++i) {
        place[by_y[i]] = i;
        sorted.push_back(g.openings[by_y[i]]);
    }
    g.openings = std::move(sorted);
    for (Punch& p : g.punches)
        p.opening = place[p.opening];
    std::stable_sort(g.bridges.begin(), g.bridges.end(),
                     [](const Bridge& a, const Bridge& b) { return a.y0 < b.y0; });
    // These bounds tell band() how far back an item reaching into a window can begin.
    for (const Opening& o : g.openings)
        g.longest_opening_mm = std::max(g.longest_opening_mm, o.y1 - o.y0);
    for (const Bridge& b : g.bridges)
        g.longest_bridge_mm = std::max(g.longest_bridge_mm, b.y1 - b.y0);
}

// The items, sorted by near edge, that may touch y0..y1. An item reaching y0 begins no earlier
// than y0 - longest, so the search starts there. The range can hold items that end short of y0:
// with a longest of 40 and a window of 100 to 200, one from 65 to 70 is included. Callers that
// need an exact answer must test each item.
template <typename T, typename NearEdge>
IndexRange band(const std::vector<T>& items, double y0, double y1, double longest,
                NearEdge near_edge) {
    const auto from = std::lower_bound(items.begin(), items.end(), y0 - longest - kTouch,
                                       [&](const T& t, double y) { return near_edge(t) < y; });
    const auto to = std::upper_bound(from, items.end(), y1 + kTouch,
                                     [&](double y, const T& t) { return y < near_edge(t); });
    return {static_cast<std::size_t>(from - items.begin()),
            static_cast<std::size_t>(to - items.begin())};
}

} // namespace

// Note and Position are filled in pairs, so track j is at index j - 1 in both. The fold spacing
// pas_plis_mm is not set here and keeps its default.
BookSettings book_settings_from(const FieldText& field, double duree_pas_ms) {
    BookSettings s;
    s.pas_perfo_mm = val(field("NbpasY")) * val(field("PasmotY"));
    s.duree_pas_ms = duree_pas_ms;
    s.Poincon = val(field("Poincon"));
    s.Text11 = val(field("Text11"));
    s.PontY = val(field("PontY"));
    const int n = score::track_count(field("NBTouches"));
    for (int j = 1; j <= n; ++j) {
        s.Note.push_back(field("Note(" + std::to_string(j) + ")"));
        s.Position.push_back(field("Position(" + std::to_string(j) + ")"));
    }
    return s;
}

BookGeometry book_geometry(const PunchList& plan, const BookSettings& s) {
    BookGeometryMemo memo;
    return book_geometry(plan, s, memo);
}

BookGeometry book_geometry(const PunchList& plan, const BookSettings& s, BookGeometryMemo& memo) {
    const bool same = memo.valide && memo.settings == s;
    // Cleared until the end, so that a refusal below leaves a memo the next call will not reuse.
    memo.valide = false;
    BookGeometry g;
    g.pas_mm = s.pas_perfo_mm;
    g.duree_pas_ms = s.duree_pas_ms;
    g.punch_mm = s.Poincon;
    g.x_step_mm = s.Text11;
    g.pas_plis_mm = s.pas_plis_mm > 0 ? s.pas_plis_mm : 0;
    // Written as a negation so that a value that is not a number is refused too; the same holds
    // for the checks that follow.
    if (!(s.pas_perfo_mm > 0)) {
        g.refus = "Aperçu impossible : le pas de perforation (Précision × Pas moteur Y) doit "
                  "être positif";
        return g;
    }
    const double p = int_floor(s.Poincon / s.pas_perfo_mm); // as the stops take it
    // Checked before the cast to int, which would be undefined for a value out of range.
    if (!(p >= 1) || p > std::numeric_limits<int>::max()) {
        g.refus = "Aperçu impossible : le poinçon doit mesurer au moins un pas de perforation";
        return g;
    }
    if (!(s.Text11 > 0)) {
        g.refus = "Aperçu impossible : le pas moteur X doit être positif";
        return g;
    }
    if (s.Note.empty()) {
        g.refus = "Aperçu impossible : l'instrument n'a aucune note";
        return g;
    }
    g.p = static_cast<int>(p);
    // Ties go to the even number: p = 3 gives h = 2, and p = 5 gives h = 2 as well.
    g.h = static_cast<int>(round_half_even(p / 2));

    double nearest = std::numeric_limits<double>::max(), farthest = 0;
    for (std::size_t i = 0; i < s.Note.size(); ++i) {
        const double x = val(i < s.Position.size() ? s.Position[i] : std::string()) * s.Text11;
        g.tracks.push_back({static_cast<int>(i) + 1, midi_note(s.Note[i]), x});
        nearest = std::min(nearest, x);
        farthest = std::max(farthest, x);
    }
    // The far margin repeats the near one, but is at least half a punch so that the last track's
    // holes fit. Tracks from 10 to 150 mm give a width of 160 mm.
    g.width_mm = farthest + std::max({nearest, 0.0, s.Poincon / 2});

    g.end_step = plan.empty() ? 0 : static_cast<long>(entry_position(plan.entries().back()));
    g.length_mm = static_cast<double>(g.end_step) * s.pas_perfo_mm;
    // The memo's list must stay the old one until the walk and the missing notes are done, as both
    // measure their shift against its size.
    const Changes ch = same ? changes(memo.list, plan.entries()) : Changes{};
    walk(plan, s, g, memo, same, ch);
    notes_hors_gamme(plan, s, g, memo, same, ch);
    memo.list = plan.entries();
    memo.settings = s;
    memo.valide = true;
    // Rebuilt in full on each call, even when most punches came from the memo.
    openings(s, g);
    // Punches near the end can reach past the last step, so the extent may exceed the length.
    g.extent_mm = g.length_mm;
    for (const Opening& o : g.openings)
        g.extent_mm = std::max(g.extent_mm, o.y1);
    return g;
}

// With p = 3, h = 2 and 1 mm steps, step 2 is centred at 1.5 mm, so a 3 mm punch there begins
// exactly at the book's edge; step 10 is centred at 9.5 mm.
double punch_centre_mm(const BookGeometry& g, double step) {
    return (step - g.h + g.p / 2.0) * g.pas_mm;
}

// The inverse of punch_centre_mm, left unrounded: 9.5 mm gives step 10 with the same values.
double step_at_mm(const BookGeometry& g, double y_mm) {
    return y_mm / g.pas_mm + g.h - g.p / 2.0;
}

// Step h is time zero, and earlier steps give negative times. With h = 2 and 20 ms a step, step 10
// is at 160 ms.
double temps_du_pas_ms(const BookGeometry& g, double step) {
    return (step - g.h) * g.duree_pas_ms;
}

// Needs g.punches in ascending order along the book. Each punch is punch_mm long, which therefore
// serves as the longest length.
IndexRange punches_between(const BookGeometry& g, double y0, double y1) {
    const double half = g.punch_mm / 2;
    return band(g.punches, y0, y1, g.punch_mm, [half](const Punch& p) { return p.y_mm - half; });
}

IndexRange openings_between(const BookGeometry& g, double y0, double y1) {
    return band(g.openings, y0, y1, g.longest_opening_mm, [](const Opening& o) { return o.y0; });
}

IndexRange bridges_between(const BookGeometry& g, double y0, double y1) {
    return band(g.bridges, y0, y1, g.longest_bridge_mm, [](const Bridge& b) { return b.y0; });
}

// Goes backwards so that the last punch in the list wins where several overlap. The test is on a
// square of side punch_mm, so the corners outside a round hole count as well.
std::optional<std::size_t> punch_at(const BookGeometry& g, double x_mm, double y_mm) {
    const IndexRange r = punches_between(g, y_mm, y_mm);
    const double half = g.punch_mm / 2;
    for (std::size_t i = r.end; i-- > r.begin;) {
        const Punch& p = g.punches[i];
        if (std::abs(p.x_mm - x_mm) <= half && std::abs(p.y_mm - y_mm) <= half) return i;
    }
    return std::nullopt;
}

// Both ends are included. An end before the start counts 0, since the second search begins where
// the first one stopped.
long punches_within(const BookGeometry& g, double start, double end) {
    const auto from = std::lower_bound(g.punches.begin(), g.punches.end(), start,
                                       [](const Punch& p, double s) { return p.step < s; });
    const auto to = std::upper_bound(from, g.punches.end(), end,
                                     [](double s, const Punch& p) { return s < p.step; });
    return static_cast<long>(to - from);
}

std::optional<std::size_t> punch_of(const BookGeometry& g, int track, long step,
                                    const std::vector<unsigned char>& taken) {
    const auto& order = g.punches_by_track;
    auto key_less = [&g](std::size_t i, std::pair<int, long> key) {
        const Punch& p = g.punches[i];
        return std::pair<int, long>(p.track, p.step) < key;
    };
    auto it =
        std::lower_bound(order.begin(), order.end(), std::pair<int, long>(track, step), key_less);
    std::optional<std::size_t> found;
    for (; it != order.end() && g.punches[*it].track == track && g.punches[*it].step == step;
         ++it) {
        if (!found) found = *it;
        // Of several punches on the same track and step, the first not taken; if all are taken,
        // the first of them. With punches 7 and 12 alike and 7 taken, 12 is returned. An index
        // beyond the end of `taken` counts as free.
        if (*it >= taken.size() || !taken[*it]) return *it;
    }
    return found;
}

std::string temps_texte(double ms, char decimal_separator) {
    // Rounded to whole milliseconds before splitting, so a carry reaches the minutes: 59999.6
    // gives 1 mn 00 and no milliseconds, never 60 seconds. Negative times show as zero.
    const double total = std::max(0.0, round_half_away(ms));
    const long long whole = static_cast<long long>(total);
    const long long minutes = whole / 60000;
    const long long rest = whole - minutes * 60000;
    std::string seconds = std::to_string(rest / 1000);
    if (seconds.size() < 2) seconds.insert(0, "0");
    std::string millis = std::to_string(rest % 1000);
    millis.insert(0, 3 - millis.size(), '0');
    return std::to_string(minutes) + " mn " + seconds + decimal_separator + millis + " s";
}

} // namespace grivo::score
