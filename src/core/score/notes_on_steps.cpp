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
    // A quarter step before a step still writes that step, and lies on the other side of it;
    // the length being whole steps, the last punch lies on the same side of its step.
    constexpr double kBefore = 0.25;
    NoteSpan chosen{static_cast<double>(first), first + beyond + g.f, g.p + beyond};
    const NoteSpan before{chosen.first - kBefore, chosen.last - kBefore, chosen.d};
    if (openings_of_span(chosen, g) != openings && openings_of_span(before, g) == openings)
        chosen = before;
    n.span = chosen;
    return n;
}

} // namespace grivo::score
