#pragma once
// What is left of a run: cardboard (exact, from the Y counter to the end bound) and time (an
// estimate from the punching rate measured so far: the running time per hole punched), for the
// book and for the whole sequence when several files were chosen.

#include <optional>
#include <string>
#include <vector>

namespace grivo::score {

// A whole book of the sequence still to come.
struct BookTotals {
    long holes = 0;
    double length_mm = 0;
};

struct RunProgressInput {
    long holes_done = 0;  // distinct holes punched since the run started
    long holes_total = 0; // holes of the run, within its bounds
    double left_mm = 0;   // cardboard from the Y counter to the end bound
    double running_s = 0; // time the run has been running (pauses left out)
    // Books after this one: known when every file of the sequence could be read.
    std::optional<std::vector<BookTotals>> next_books;
    double Dist_cartons = 0; // blank cardboard between two books, mm
};

struct RunProgressFigures {
    long holes_left = 0;
    double left_mm = 0;
    std::optional<double> left_s; // none before the first hole
    bool sequence = false;        // more books follow
    std::optional<double> sequence_left_mm;
    std::optional<double> sequence_left_s;
};

RunProgressFigures run_progress_figures(const RunProgressInput& in);

// "1 h 02 mn", "12 mn 05 s", "45 s"; "—" for none.
std::string duree_restante_texte(const std::optional<double>& seconds);
// "12,34 m" with the operator's separator, two decimals; "—" for none.
std::string longueur_texte(const std::optional<double>& mm, char decimal_separator);

} // namespace grivo::score
