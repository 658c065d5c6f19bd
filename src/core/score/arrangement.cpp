/*
 * Rewrites a list of notes in place, pass after pass, until pitches and openings suit the tracks
 * of one instrument. The settings are first reduced to a ContexteArrangement, which the passes
 * read and never change. `arranger` calls them in a fixed order, because each relies on the
 * pitches and spans left by those before, and the `placee` mark carries a drum's placement past
 * the pitch passes. The counts per step and the automatic transposition run the same `arranger` on
 * note lists of their own, stopped at a chosen step.
 */
#include "score/arrangement.h"

#include "app/numbers.h"
#include "score/touching_openings.h"
#include "score/track_states.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace grivo::score {

namespace {

int name_of(int note) {
    // A remainder of a negative number is negative in C++, and a transposition can take a note
    // below 0: -1 gives -1, then 11.
    return ((note % 12) + 12) % 12;
}

// The notes on a track, by pitch, then first punch, then the order of the notes.
std::vector<std::size_t> by_pitch_and_step(const std::vector<BookNote>& notes,
                                           const ContexteArrangement& c) {
    // Positions are sorted, not the notes, so callers can change notes through them while the list
    // keeps its own order.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (notes[i].jouable && a_une_piste(c, notes[i].note)) out.push_back(i);
    std::vector<long> first(notes.size());
    for (std::size_t i : out)
        first[i] = premier_pas(notes[i]);
    std::sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
        if (notes[a].note != notes[b].note) return notes[a].note < notes[b].note;
        if (first[a] != first[b]) return first[a] < first[b];
        // Position settles the last ties, which makes the result repeatable although std::sort is
        // not stable.
        return a < b;
    });
    return out;
}

// The earlier note of a pair shortened by `k` punch steps.
void shorten(BookNote& n, long k, const ContexteArrangement& c) {
    n.span.last -= static_cast<double>(k);
    // `d` loses the same steps as `last`; `span.first` is left alone, so only the end of the note
    // moves.
    n.span.d -= static_cast<double>(k);
    n.duration_ms = std::max(0.0, n.duration_ms - static_cast<double>(k) * c.duree_pas_ms);
}

// The fewest punch steps the earlier note (last punch at `last`) must lose for the cardboard
// before a note whose first punch is at `first` to be at least `wanted` mm.
long steps_for(long last, long first, double wanted, const ContexteArrangement& c) {
    const auto pont = [&](long k) {
        return pont_entre_notes_mm(last - k, first, c.pas_perfo_mm, c.Poincon);
    };
    // Solves (first - last + k) * pas_perfo_mm - Poincon >= wanted for k. With steps of 1 mm, a
    // Poincon of 3, 6 mm wanted and punches at 14 and 20: 6 + 3 - 6 = 3 steps.
    const double guess =
        std::ceil((wanted + c.Poincon) / c.pas_perfo_mm - static_cast<double>(first - last));
    // Farther than any book: no note is that long.
    if (!(guess < 1.0e9)) return std::numeric_limits<long>::max();
    // The negated test above also turns away NaN, so the cast gets a finite value. A negative
    // guess means the gap is already wide enough.
    long k = static_cast<long>(std::max(guess, 0.0));
    // Rounding can put the guess off, so `pont_entre_notes_mm`, the measure the callers use, has
    // the last word: up until the bridge is wide enough, then down while one step fewer would
    // still do.
    while (pont(k) < wanted)
        ++k;
    while (k > 0 && pont(k - 1) >= wanted)
        --k;
    return k;
}

// Each note of a pitch against the note before it that reaches farthest: `pair(earlier, later)`,
// which may shorten the earlier one.
template <typename Pair>
void each_pair(std::vector<BookNote>& notes, const ContexteArrangement& c, Pair pair) {
    // Sorted once for the whole pass: `pair` may cut the end of a note, but must not change its
    // pitch or first punch, nor add or remove notes.
    const std::vector<std::size_t> order = by_pitch_and_step(notes, c);
    std::size_t reach = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        BookNote& later = notes[order[k]];
        if (k == 0 || later.note != notes[order[k - 1]].note) {
            reach = order[k];
            continue;
        }
        pair(notes[reach], later);
        // Tested after `pair`, on the earlier note as it now ends. An earlier note on steps 0 to
        // 20 stays the reference after one on 5 to 8 if left whole, but gives way to it if cut to
        // end at 2.
        if (dernier_pas(later) > dernier_pas(notes[reach])) reach = order[k];
    }
}

} // namespace

ContexteArrangement contexte_arrangement(const ConversionSettings& s) {
    ContexteArrangement c;
    const int n = std::min(track_count(s.NBTouches), static_cast<int>(s.Note.size()));
    for (int j = 1; j <= n; ++j) {
        const double v = val(s.Note[static_cast<std::size_t>(j - 1)]);
        // A track without a valid note still takes a place, so that track j stays at `pistes[j -
        // 1]`, as `arranger_percussion` expects. Values such as 60.5 or 128 give -1.
        c.pistes.push_back(v == std::floor(v) && v >= 1 && v <= 127 ? static_cast<int>(v) : -1);
    }
    c.pas_perfo_mm = val(s.NbpasY) * val(s.PasmotY);
    c.Poincon = val(s.Poincon);
    // Steps of 2 mm at a `vitesse` of 50 last 40 ms. Without a positive speed this is 0, and
    // shortening a note then takes nothing from its duration.
    c.duree_pas_ms = val(s.vitesse) > 0 ? c.pas_perfo_mm * 1000 / val(s.vitesse) : 0.0;
    return c;
}

bool a_une_piste(const ContexteArrangement& c, int note) {
    // The range test keeps the -1 of a silent track from matching a note transposed to -1.
    return note >= 1 && note <= 127 &&
           std::find(c.pistes.begin(), c.pistes.end(), note) != c.pistes.end();
}

void arranger_percussion(std::vector<BookNote>& notes, const std::map<int, int>& carte,
                         const ContexteArrangement& c) {
    std::erase_if(notes, [&](BookNote& n) {
        if (n.part.channel != kPercussionChannel) return false;
        const auto found = carte.find(n.note);
        // The map counts tracks from 1; an index outside the scale drops the note just as a
        // missing entry does.
        if (found == carte.end() || found->second < 1 ||
            found->second > static_cast<int>(c.pistes.size()))
            return true;
        const int note = c.pistes[static_cast<std::size_t>(found->second - 1)];
        if (note < 0) return true;
        changer_note(n, note);
        // From here on `transposer` and `replier_octaves` pass over the note, and
        // `transposition_automatique` does not count it.
        n.placee = true;
        return false;
    });
}

void transposer(std::vector<BookNote>& notes, int transposition,
                const std::vector<PartTransposition>& parties) {
    if (transposition == 0 && parties.empty()) return;
    for (BookNote& n : notes) {
        if (n.placee) continue;
        // Shifts add up: +2 for the tune and -12 for the part move the note by -10.
        int shift = transposition;
        for (const PartTransposition& p : parties)
            if (p.part == n.part) shift += p.demi_tons;
        if (shift != 0) changer_note(n, n.note + shift);
    }
}

void replier_octaves(std::vector<BookNote>& notes, const ContexteArrangement& c) {
    std::vector<int> pitches;
    for (int p : c.pistes)
        if (p >= 0) pitches.push_back(p);
    if (pitches.empty()) return;
    // The compass is read from both ends of this list, and the tie rule below needs ascending
    // pitches.
    std::sort(pitches.begin(), pitches.end());
    const double middle = (pitches.front() + pitches.back()) / 2.0;
    for (BookNote& n : notes) {
        if (n.placee || a_une_piste(c, n.note)) continue;
        const int name = name_of(n.note);
        int best = -1;
        for (int p : pitches) {
            if (name_of(p) != name) continue;
            // Note 60 with tracks at 48, 72 and 84: 48 and 72 are both 12 away, the middle is 66,
            // and 72 wins at 6 from it against 18. While `best` is -1, `e` means nothing, which is
            // why `best < 0` is tested first.
            const int d = std::abs(p - n.note), e = std::abs(best - n.note);
            // Pitches come lower first: on a tie the lower one stays unless the other lies
            // nearer the middle.
            if (best < 0 || d < e || (d == e && std::abs(p - middle) < std::abs(best - middle)))
                best = p;
        }
        if (best >= 0) changer_note(n, best);
    }
}

void joindre_unissons(std::vector<BookNote>& notes, const ContexteArrangement& c) {
    const std::vector<std::size_t> order = by_pitch_and_step(notes, c);
    std::vector<bool> gone(notes.size(), false);
    // Each turn takes one run, k to m - 1, of equal pitch and first punch; the sort has put them
    // side by side.
    for (std::size_t k = 0; k < order.size();) {
        std::size_t m = k + 1;
        BookNote& kept = notes[order[k]];
        const long step = premier_pas(kept);
        while (m < order.size() && notes[order[m]].note == kept.note &&
               premier_pas(notes[order[m]]) == step)
            ++m;
        // The earliest start keeps the note: its part, its velocity.
        std::size_t earliest = k;
        for (std::size_t q = k + 1; q < m; ++q)
            if (notes[order[q]].start_ms < notes[order[earliest]].start_ms) earliest = q;
        BookNote& into = notes[order[earliest]];
        // Followed as an end time because the notes of a run may start apart: 200 ms from 100 and
        // 300 ms from 102 end at 300 and 402, so the kept note lasts 302 ms.
        double end_ms = into.start_ms + into.duration_ms;
        for (std::size_t q = k; q < m; ++q) {
            if (q == earliest) continue;
            const BookNote& o = notes[order[q]];
            into.span.first = std::min(into.span.first, o.span.first);
            into.span.last = std::max(into.span.last, o.span.last);
            into.span.d = std::max(into.span.d, o.span.d);
            end_ms = std::max(end_ms, o.start_ms + o.duration_ms);
            into.placee = into.placee || o.placee;
            gone[order[q]] = true;
        }
        into.duration_ms = end_ms - into.start_ms;
        k = m;
    }
    std::size_t i = 0;
    // `gone` is indexed by position before removal; the counter is captured by reference and
    // advances once per note, in list order.
    std::erase_if(notes, [&](const BookNote&) { return gone[i++]; });
}

int separer_repetees(std::vector<BookNote>& notes, double largeur_touche_mm, double pont_min_mm,
                     const ContexteArrangement& c) {
    int inseparables = 0;
    // The key may be narrower than the minimum bridge, and the cut aims at satisfying both.
    const double wanted = std::max(largeur_touche_mm, pont_min_mm);
    each_pair(notes, c, [&](BookNote& earlier, BookNote& later) {
        const long last = dernier_pas(earlier), first = premier_pas(later);
        if (!(pont_entre_notes_mm(last, first, c.pas_perfo_mm, c.Poincon) < largeur_touche_mm))
            return;
        const long most = last - premier_pas(earlier); // down to one punch
        // With steps of 1 mm, a Poincon of 3, a key of 6 and a minimum of 2, a note on steps 10 to
        // 14 before one at 20 leaves 3 mm; it can lose 4 steps, needs 3, and ends at 11 with 6 mm.
        // A note on 13 to 14 can lose only 1: the key's width is out of reach but the minimum
        // holds, so it ends at 13 with 4 mm.
        if (steps_for(last, first, wanted, c) <= most)
            shorten(earlier, steps_for(last, first, wanted, c), c);
        else if (steps_for(last, first, pont_min_mm, c) <= most)
            shorten(earlier, most, c);
        else if (notes_fusionnees(last, first, c.pas_perfo_mm, c.Poincon)) {
            // Only touching openings are marked and counted; a pair that is merely too close stays
            // as it is, without a mark.
            later.inseparable = true;
            ++inseparables;
        }
    });
    return inseparables;
}

void elargir_ponts(std::vector<BookNote>& notes, double pont_min_mm, const ContexteArrangement& c) {
    each_pair(notes, c, [&](BookNote& earlier, BookNote& later) {
        const long last = dernier_pas(earlier), first = premier_pas(later);
        if (!pont_trop_fin(last, first, c.pas_perfo_mm, c.Poincon, pont_min_mm)) return;
        const long k = steps_for(last, first, pont_min_mm, c);
        // All or nothing, unlike `separer_repetees`: a partial cut would shorten the note and
        // still leave a thin bridge.
        if (k <= last - premier_pas(earlier)) shorten(earlier, k, c);
    });
}

void arranger(std::vector<BookNote>& notes, const ConversionChoices& choix,
              const ContexteArrangement& c, Etape jusqu_a) {
    const Arrangement& a = choix.arrangement;
    // Steps compare by their place in `Etape`, so its order must match the calls below.
    const auto upto = [&](Etape e) { return static_cast<int>(e) <= static_cast<int>(jusqu_a); };
    if (a.sans_percussion && upto(Etape::Percussion)) arranger_percussion(notes, a.percussion, c);
    transposer(notes, choix.transposition,
               upto(Etape::Transposition) ? a.transpositions : std::vector<PartTransposition>{});
    if (a.replier && upto(Etape::Octaves)) replier_octaves(notes, c);
    // Folding can bring notes onto one pitch and step, so this follows it. It precedes the
    // separation because cutting the end of a note cannot part two that share a first punch.
    if (a.unissons && upto(Etape::Unissons)) joindre_unissons(notes, c);
    if (a.separer && upto(Etape::Repetees))
        separer_repetees(notes, a.largeur_touche_mm, a.pont_min_mm, c);
    if (a.elargir && upto(Etape::Ponts)) elargir_ponts(notes, a.pont_min_mm, c);
}

std::array<Decompte, kEtapes> decomptes_des_etapes(const std::vector<ListedNote>& notes,
                                                   const ConversionChoices& choix,
                                                   const NoteGeometry& g,
                                                   const ContexteArrangement& c,
                                                   const CheckSettings& checks) {
    const std::vector<BookNote> read = notes_du_livre(notes, g, choix.chosen);
    std::array<Decompte, kEtapes> out;
    for (int k = 0; k < kEtapes; ++k) {
        // Every step starts again from the notes as read, since `arranger` changes its list in
        // place.
        std::vector<BookNote> arranged = read;
        arranger(arranged, choix, c, static_cast<Etape>(k));
        out[static_cast<std::size_t>(k)] =
            decompte(verifications(evenements_des_notes(arranged), checks));
    }
    return out;
}

int transposition_automatique(const std::vector<ListedNote>& notes, const ConversionChoices& choix,
                              const ContexteArrangement& c) {
    ConversionChoices before = choix;
    before.transposition = 0;
    std::vector<BookNote> moved = notes_du_livre(notes, NoteGeometry{}, choix.chosen);
    arranger(moved, before, c, Etape::Transposition);
    // Once folded, a note is outside when no track plays its name: a count for each name.
    std::array<long, 12> of_name{};
    for (const BookNote& n : moved)
        if (!n.placee) ++of_name[static_cast<std::size_t>(name_of(n.note))];
    std::array<bool, 12> played{};
    for (int p : c.pistes)
        if (p >= 0) played[static_cast<std::size_t>(name_of(p))] = true;
    int best = 0;
    long fewest = -1;
    // Smallest shifts come first, the lower of each pair before the higher, and only a strictly
    // smaller count replaces the best. Shifts an octave apart give equal counts, so the answer
    // falls between -6 and +5. For notes named 2 and 4 and tracks named 0 and 2, shift 0 leaves
    // one name outside, -1 and +1 leave both, and -2 leaves none.
    for (int t : {0,  -1,  1,   -2,  2,   -3,  3,   -4,  4,   -5,  5,   -6,  6,   -7,  7,   -8, 8,
                  -9, 9,   -10, 10,  -11, 11,  -12, 12,  -13, 13,  -14, 14,  -15, 15,  -16, 16, -17,
                  17, -18, 18,  -19, 19,  -20, 20,  -21, 21,  -22, 22,  -23, 23,  -24, 24}) {
        long outside = 0;
        for (int name = 0; name < 12; ++name)
            if (!played[static_cast<std::size_t>(name_of(name + t))])
                outside += of_name[static_cast<std::size_t>(name)];
        if (fewest < 0 || outside < fewest) {
            fewest = outside;
            best = t;
        }
    }
    return best;
}

ConversionChoices arrangement_automatique(const std::vector<ListedNote>& notes,
                                          ConversionChoices choix, const Arrangement& valeurs,
                                          const ContexteArrangement& c, bool garder_transposition) {
    Arrangement& a = choix.arrangement;
    a.sans_percussion = true;
    a.percussion = valeurs.percussion;
    a.replier = a.unissons = a.separer = a.elargir = true;
    a.pont_min_mm = valeurs.pont_min_mm;
    a.largeur_touche_mm = valeurs.largeur_touche_mm;
    // Must follow the lines above, because the search applies the percussion choice and map just
    // set. The parts' own transpositions in `choix` are kept.
    if (!garder_transposition) choix.transposition = transposition_automatique(notes, choix, c);
    return choix;
}

} // namespace grivo::score
