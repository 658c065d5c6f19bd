#pragma once
// The simulated board's log of its motions (grivo-avr --mouvements): one line per motion as it
// ends, "<X|Y|Z> <start µs> <end µs>" (a pulse train of an axis, or a stroke). Read as logged,
// in that order, and measured: the idle time from the end of every motion before to the start
// of the next, and the motions that began before the one logged before them ended (two moves
// at once).

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <vector>

namespace grivo::test {

struct LoggedMotion {
    char axis = 0;
    double start = 0, end = 0;
};

inline std::vector<LoggedMotion> motion_log(const QByteArray& text) {
    std::vector<LoggedMotion> out;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.size() == 3 && w[0].size() == 1)
            out.push_back({w[0][0], w[1].toDouble(), w[2].toDouble()});
    }
    return out;
}

struct MotionGaps {
    bool found = false;          // a book: an advance, then a stroke
    double before_stroke_ms = 0; // the longest idle time before a stroke
    double before_move_ms = 0;   // ... before a move
    int overlaps = 0;            // motions begun before the one logged before them ended
    int advances = 0;            // Y trains
};

// From the book's first advance to its last stroke (the origin searches before and after are
// not the book's).
inline MotionGaps motion_gaps(const std::vector<LoggedMotion>& all) {
    MotionGaps g;
    const auto first =
        std::find_if(all.begin(), all.end(), [](const LoggedMotion& m) { return m.axis == 'Y'; });
    const auto last =
        std::find_if(all.rbegin(), all.rend(), [](const LoggedMotion& m) { return m.axis == 'Z'; });
    if (first == all.end() || last == all.rend() || last.base() <= first) return g;
    g.found = true;
    double busy = first->start; // the end of every motion so far
    for (auto it = first; it != last.base(); ++it) {
        if (it->start > busy) {
            double& most = it->axis == 'Z' ? g.before_stroke_ms : g.before_move_ms;
            most = std::max(most, (it->start - busy) / 1000);
        }
        // (The first advance too: the head's move beside it may have ended, and been logged,
        // before it.)
        if (it != all.begin() && it->start < std::prev(it)->end) ++g.overlaps;
        if (it->axis == 'Y') ++g.advances;
        busy = std::max(busy, it->end);
    }
    return g;
}

} // namespace grivo::test
