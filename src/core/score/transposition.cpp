/*
 * Ranks the shifts of a tune by the notes they put outside the scale, then by the notes they
 * merge. Without arrangement, the holes are worked out once and their merges counted for each note
 * number; each shift then only adds up those counts. With an arrangement, the notes are arranged
 * and checked anew for each shift. Both ways give up with a reason in refus when the settings are
 * refused, and both end in the same sort.
 */
#include "score/transposition.h"

#include "app/numbers.h"
#include "score/arrangement.h"
#include "score/book_notes.h"
#include "score/note_holes.h"
#include "score/touching_openings.h"
#include "score/track_states.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace grivo::score {

namespace {

struct Hole {
    long long position = 0, end = 0;
    std::size_t note = 0; // index among the notes of its number
};

// Groups of notes that share openings, by union of their indices.
class Groups {
public:
    explicit Groups(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
    std::size_t find(std::size_t i) {
        while (parent_[i] != i)
            i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    // True when the two were apart.
    bool join(std::size_t a, std::size_t b) {
        a = find(a);
        b = find(b);
        if (a == b) return false;
        parent_[b] = a;
        return true;
    }

private:
    std::vector<std::size_t> parent_;
};

// Notes merged among `count` notes of one number whose holes are `holes`: a hole joins the
// opening so far when the checks would call the two notes merged (a hole that starts inside the
// opening leaves no cardboard either).
int merged_among(std::vector<Hole>& holes, std::size_t count, double pas, double punch_mm) {
    // Sorted by start, the holes can be joined in one sweep that remembers only the opening so
    // far. The caller's vector is reordered.
    std::sort(holes.begin(), holes.end(), [](const Hole& a, const Hole& b) {
        return a.position != b.position ? a.position < b.position : a.end < b.end;
    });
    Groups groups(count);
    int merged = 0;
    long long reach = 0;    // last punch of the opening so far
    std::size_t opener = 0; // a note of that opening
    for (std::size_t i = 0; i < holes.size(); ++i) {
        const Hole& o = holes[i];
        // The first hole has no opening before it. With steps of 1 mm, a 3 mm punch and reach 10,
        // a hole at 13 leaves 0 mm and joins, while one at 14 leaves 1 mm and starts a new
        // opening.
        const bool joins = i > 0 && notes_fusionnees(static_cast<long>(reach),
                                                     static_cast<long>(o.position), pas, punch_mm);
        if (joins) {
            // Counts only notes not yet grouped: two holes of one note, or a pair already joined
            // elsewhere, add nothing.
            merged += groups.join(opener, o.note) ? 1 : 0;
            // A short hole may lie inside a longer one: after 0 to 20, a hole from 5 to 8 must
            // leave the reach at 20.
            reach = std::max(reach, o.end);
        } else {
            opener = o.note;
            reach = o.end;
        }
    }
    return merged;
}

bool plays(const std::vector<double>& numbers, double note) {
    // Compared exactly, so a scale number with a fraction matches no whole note.
    return std::find(numbers.begin(), numbers.end(), note) != numbers.end();
}

} // namespace

TranspositionBasis base_des_transpositions(const std::vector<ListedNote>& notes,
                                           const ConversionSettings& s, char decimal_separator) {
    TranspositionBasis b;
    b.refus = refus_conversion(s, decimal_separator);
    if (!b.refus.empty()) return b;
    // Capped by the size of Note to keep the index in range. The scale does not stop at
    // kMaxTracks, while the punching tracks below do.
    const double in_use = std::min<double>(val(s.NBTouches), static_cast<double>(s.Note.size()));
    for (int i = 1; i <= in_use; ++i)
        b.scale.push_back(val(s.Note[i - 1]));
    const int punching = std::min(score::track_count(s.NBTouches), static_cast<int>(s.Note.size()));
    for (int j = 1; j <= punching; ++j)
        b.tracks.push_back(val(s.Note[j - 1]));

    const NoteGeometry g = note_geometry(s, decimal_separator);
    std::array<std::vector<Hole>, 128> holes;
    for (const ListedNote& n : notes) {
        if (n.note < 0 || n.note > 127) continue;
        // Numbers the note among those of its pitch while counting it, so each index stays below
        // the count given to merged_among.
        const std::size_t index = static_cast<std::size_t>(b.notes[n.note]++);
        note_holes(n.start_ms, n.duration_ms, g, [&](double position, double end) {
            holes[n.note].push_back({static_cast<long long>(round_half_away(position)),
                                     static_cast<long long>(round_half_away(end)), index});
            return true;
        });
    }
    const double pas = val(s.NbpasY) * val(s.PasmotY);
    // Counted as if each number had a track to itself; ajustement decides which tracks play it.
    for (int n = 0; n < 128; ++n)
        b.merged[n] =
            merged_among(holes[n], static_cast<std::size_t>(b.notes[n]), pas, val(s.Poincon));
    return b;
}

TranspositionFit ajustement(const TranspositionBasis& b, int t) {
    TranspositionFit fit;
    fit.transposition = t;
    for (int n = 0; n < 128; ++n) {
        if (b.notes[n] == 0) continue;
        const int moved = n + t;
        // With t = 2, note 60 is looked up as 62; if the scale lacks it, all the notes numbered 60
        // are counted.
        if (moved < 0 || moved > 127 || !plays(b.scale, moved)) fit.hors_gamme += b.notes[n];
    }
    for (double v : b.tracks) {
        // Goes back from the track to the listing's note: a track at 62 with t = 2 takes
        // merged[60]. The tests keep the index whole and in range, and two tracks of the same
        // number each add their merges.
        const double n = v - t;
        if (n >= 0 && n <= 127 && n == std::floor(n))
            fit.fusionnees += b.merged[static_cast<int>(n)];
    }
    return fit;
}

namespace {
void best_first(std::vector<TranspositionFit>& rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TranspositionFit& a, const TranspositionFit& b) {
                         if (a.hors_gamme != b.hors_gamme) return a.hors_gamme < b.hors_gamme;
                         if (a.fusionnees != b.fusionnees) return a.fusionnees < b.fusionnees;
                         // At equal counts -1 comes before 2, and -2 before 2.
                         if (std::abs(a.transposition) != std::abs(b.transposition))
                             return std::abs(a.transposition) < std::abs(b.transposition);
                         return a.transposition < b.transposition;
                     });
}
} // namespace

std::vector<TranspositionFit> table_des_transpositions(const TranspositionBasis& basis, int lowest,
                                                       int highest) {
    std::vector<TranspositionFit> rows;
    for (int t = lowest; t <= highest; ++t)
        rows.push_back(ajustement(basis, t));
    best_first(rows);
    return rows;
}

std::vector<TranspositionFit> table_des_transpositions(const std::vector<ListedNote>& notes,
                                                       const ConversionChoices& choix,
                                                       const ConversionSettings& s,
                                                       char decimal_separator, std::string& refus) {
    // Without arrangement a shift leaves the holes where they are, so one basis serves the whole
    // table.
    if (choix.arrangement.aucun()) {
        const TranspositionBasis basis =
            base_des_transpositions(notes_choisies(notes, choix.chosen), s, decimal_separator);
        refus = basis.refus;
        if (!refus.empty()) return {};
        return table_des_transpositions(basis);
    }
    refus = refus_conversion(s, decimal_separator);
    if (!refus.empty()) return {};
    const NoteGeometry g = note_geometry(s, decimal_separator);
    const ContexteArrangement c = contexte_arrangement(s);
    CheckSettings checks;
    checks.pas_perfo_mm = c.pas_perfo_mm;
    checks.Poincon = c.Poincon;
    for (int p : c.pistes)
        checks.scale.push_back(p);
    // Read once; each shift arranges its own copy, so that no change carries over to the next.
    const std::vector<BookNote> read = notes_du_livre(notes, g, choix.chosen);
    std::vector<TranspositionFit> rows;
    for (int t = -24; t <= 24; ++t) {
        ConversionChoices moved = choix;
        // Replaces the transposition of choix, and the rest of the arrangement applies as chosen.
        moved.transposition = t;
        std::vector<BookNote> arranged = read;
        arranger(arranged, moved, c);
        const BookChecks k = verifications(evenements_des_notes(arranged), checks);
        rows.push_back(
            {t, static_cast<int>(k.hors_gamme.size()), static_cast<int>(k.fusions.size())});
    }
    best_first(rows);
    return rows;
}

} // namespace grivo::score
