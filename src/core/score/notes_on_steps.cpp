#include "score/notes_on_steps.h"

#include "app/numbers.h"

#include <algorithm>

namespace grivo::score {

std::vector<StepOpening> openings_of_span(const NoteSpan& n, const NoteGeometry& g) {
    std::vector<StepOpening> out;
    span_holes(n, g, [&](double position, double end) {
        const StepOpening hole{pas_ecrit(position), pas_ecrit(end)};
        if (!out.empty() && hole.first - out.back().second <= g.p)
            out.back().second = std::max(out.back().second, hole.second);
        else
            out.push_back(hole);
        return true;
    });
    return out;
}

BookNote note_on_steps(int number, const std::vector<StepOpening>& openings,
                       const NoteGeometry& g) {
    BookNote n;
    changer_note(n, number);
    n.velocity = 90;
    if (openings.empty()) return n;
    const long first = openings.front().first, last = openings.back().second;
    // The planner's last step is first + (d - p) + f for a note longer than the punch, first + f
    // otherwise: d is the whole steps that bring it to `last`, the punch length at least.
    const double beyond = std::max(0.0, static_cast<double>(last - first) - round_half_away(g.f));
    // Where the first punch lies within its step (it still writes that step) decides, with
    // bridges, on which side of a step of the bridge period each end falls, and so where the
    // bridges go; the finger moves the last punch within its step too (a step more or less of
    // length may then bring it back to the last step). Of the places that cut
    // the openings, the one with the fewest holes (the planner's own when it made one slot
    // where another place makes two touching holes, or punched a step once), then the nearest
    // to the step itself.
    const auto holes = [&g](const NoteSpan& span) {
        std::size_t n = 0;
        span_holes(span, g, [&n](double, double) { return ++n, true; });
        return n;
    };
    NoteSpan chosen{static_cast<double>(first), first + beyond + g.f, g.p + beyond};
    std::size_t fewest = 0;
    bool found = false;
    for (const double more : {0.0, -1.0, 1.0}) {
        if (beyond + more < 0) continue;
        for (const double within : {0.0, -0.25, 0.25, -0.1, 0.1, -0.4, 0.4, -0.48, 0.45}) {
            const NoteSpan s{first + within, first + within + beyond + more + g.f,
                             g.p + beyond + more};
            if (pas_ecrit(s.first) != first || openings_of_span(s, g) != openings) continue;
            const std::size_t n = holes(s);
            if (!found || n < fewest) {
                chosen = s;
                fewest = n;
                found = true;
            }
        }
    }
    n.span = chosen;
    return n;
}

} // namespace grivo::score
