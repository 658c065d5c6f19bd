/*
 * Turns a run's counters into what is left to punch, then into the French text shown for it. One
 * mean time per hole drives both time estimates, while the lengths come straight from the input. A
 * figure that cannot be worked out stays an empty optional, which the text functions write as a
 * dash.
 */
#include "score/book_progress.h"

#include "app/numbers.h"

#include <algorithm>
#include <cmath>

namespace grivo::score {

namespace {
std::string two_digits(long long n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}
} // namespace

RunProgressFigures run_progress_figures(const RunProgressInput& in) {
    RunProgressFigures f;
    f.holes_left = std::max(0L, in.holes_total - in.holes_done);
    f.left_mm = std::max(0.0, in.left_mm);
    // Empty until a hole is punched, which also avoids a division by zero. 120 s for 60 holes
    // gives 2 s a hole, so 30 holes left take 60 s.
    std::optional<double> per_hole;
    if (in.holes_done > 0 && in.running_s >= 0)
        per_hole = in.running_s / static_cast<double>(in.holes_done);
    if (per_hole) f.left_s = *per_hole * static_cast<double>(f.holes_left);
    // An empty list means the last book, so sequence stays false.
    if (in.next_books && !in.next_books->empty()) {
        f.sequence = true;
        double mm = f.left_mm;
        long holes = f.holes_left;
        for (const BookTotals& b : *in.next_books) {
            // One gap per following book, the first lying between this book and the next.
            mm += in.Dist_cartons + b.length_mm;
            holes += b.holes;
        }
        f.sequence_left_mm = mm;
        if (per_hole) f.sequence_left_s = *per_hole * static_cast<double>(holes);
    } else if (!in.next_books) {
        f.sequence = true; // books follow, their size not known
    }
    return f;
}

std::string duree_restante_texte(const std::optional<double>& seconds) {
    if (!seconds || !std::isfinite(*seconds)) return "—";
    // Rounded before the split, so 59.6 gives "1 mn 00 s" and not "60 s".
    const long long s = static_cast<long long>(round_half_away(std::max(0.0, *seconds)));
    if (s >= 3600) return std::to_string(s / 3600) + " h " + two_digits(s % 3600 / 60) + " mn";
    if (s >= 60) return std::to_string(s / 60) + " mn " + two_digits(s % 60) + " s";
    return std::to_string(s) + " s";
}

std::string longueur_texte(const std::optional<double>& mm, char decimal_separator) {
    if (!mm || !std::isfinite(*mm)) return "—";
    return fixed_decimals(std::max(0.0, *mm) / 1000, 2, decimal_separator) + " m";
}

} // namespace grivo::score
