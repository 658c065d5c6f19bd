/*
 * Computes the operator's edits of a note list as changes that can be applied and undone. Each
 * operation reads the list without touching it and returns an Edition: either a reason for
 * refusal, or a Modification with the selection that holds once it is applied. Operations reckon
 * in first and last punch steps, and aux_pas turns these back into a start and a length in
 * milliseconds. appliquer and defaire then swap notes in the list by place. Selections must be
 * ascending and free of duplicates, because places are found by binary search and by counting.
 */
#include "score/book_edit.h"

#include "score/arrangement.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace grivo::score {

namespace {

constexpr const char* kAucuneNote = "Aucune note sélectionnée";
constexpr const char* kAvantDebut =
    "Modification impossible : une note commencerait avant le début du carton";
constexpr const char* kTropCourte =
    "Modification impossible : une note serait plus courte qu'un coup de poinçon";
constexpr const char* kHorsPistes =
    "Modification impossible : une note sortirait des pistes de l'instrument";
constexpr const char* kSansPiste = "Modification impossible : une note n'est sur aucune piste";
constexpr const char* kRienACouper = "Aucune note sélectionnée ne passe par ce pas";
constexpr const char* kRienAJoindre = "Sélectionner au moins deux notes d'une même piste";
constexpr const char* kRienAColler = "Rien à coller : aucun passage copié";

// A note put in the list after a change, before the note that was at `avant` in the list
// before (the end of the list: its size).
struct Insertion {
    std::size_t avant = 0;
    BookNote note;
};

// The change that takes out `retirees` (ascending) and puts the insertions (by `avant`, in
// their order) in.
Modification changement(const std::vector<BookNote>& notes, std::vector<std::size_t> retirees,
                        const std::vector<Insertion>& insertions) {
    // Places in `retirees` refer to the list before the change, places in `ajoutees` to the list
    // after it. remplacer relies on both being ascending.
    Modification m;
    m.retirees = std::move(retirees);
    for (std::size_t i : m.retirees)
        m.anciennes.push_back(notes[i]);
    std::size_t q = 0;
    for (const Insertion& in : insertions) {
        const auto before = static_cast<std::size_t>(
            std::lower_bound(m.retirees.begin(), m.retirees.end(), in.avant) - m.retirees.begin());
        // The old place, less the notes taken out before it, plus the insertions already made.
        // Splitting notes 1 and 4 takes out {1, 4} and inserts at 1, 1, 4, 4: the new places are
        // 1, 2, then 4 - 1 + 2 = 5, and 6.
        m.ajoutees.push_back(in.avant - before + q++);
        m.nouvelles.push_back(in.note);
    }
    return m;
}

// Takes the notes at `hors` (ascending) out and puts `mis` at `dans` (ascending places after).
void remplacer(std::vector<BookNote>& notes, const std::vector<std::size_t>& hors,
               const std::vector<std::size_t>& dans, const std::vector<BookNote>& mis) {
    // Same places out and in: nothing else shifts, so the notes are overwritten where they are.
    if (hors == dans) {
        for (std::size_t i = 0; i < dans.size(); ++i)
            notes[dans[i]] = mis[i];
        return;
    }
    const std::size_t size = notes.size() - hors.size() + dans.size();
    std::vector<BookNote> out;
    out.reserve(size);
    // `from` walks the old list, `o` the places taken out, `a` the places put in, while i is the
    // place being filled in the new list.
    std::size_t from = 0, o = 0, a = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (a < dans.size() && dans[a] == i) {
            out.push_back(mis[a++]);
            continue;
        }
        // A while, not an if: several neighbouring notes may be taken out, and all must be skipped
        // before the next kept note is moved.
        while (o < hors.size() && hors[o] == from) {
            ++o;
            ++from;
        }
        out.push_back(std::move(notes[from++]));
    }
    notes = std::move(out);
}

Edition refus(const char* why) {
    Edition e;
    e.refus = why;
    return e;
}

// Each selected note put on new steps by `pas_de(note, premier, dernier)` (false: refused with
// the reason it set), in place.
template <typename Pas>
Edition sur_place(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel,
                  const ReglesEdition& r, Pas pas_de) {
    // One note refused refuses the whole selection: nothing has been changed yet, so no edit is
    // ever half done.
    if (sel.empty()) return refus(kAucuneNote);
    std::vector<Insertion> mises;
    for (std::size_t i : sel) {
        BookNote n = notes[i];
        long premier = premier_pas(n), dernier = dernier_pas(n);
        std::string why;
        if (!pas_de(n, premier, dernier, why)) {
            Edition e;
            e.refus = why;
            return e;
        }
        if (why = refus_pas(premier, dernier, r); !why.empty()) {
            Edition e;
            e.refus = why;
            return e;
        }
        // With one insertion for each note taken out, at its own place, `ajoutees` comes out equal
        // to `retirees`. That is why the selection can be returned as it was.
        mises.push_back({i, aux_pas(n, premier, dernier, r)});
    }
    Edition e;
    e.m = changement(notes, sel, mises);
    e.selection = sel;
    return e;
}

// Where a note the change keeps (at `i` before) is after it.
std::size_t place_apres(const Modification& m, std::size_t i) {
    // First the place among the kept notes alone, then one more for each added note at or before
    // it. If note 1 is split into places 1 and 2, old note 3 goes to 2, then 3, then 4.
    std::size_t place =
        i - static_cast<std::size_t>(std::lower_bound(m.retirees.begin(), m.retirees.end(), i) -
                                     m.retirees.begin());
    for (std::size_t a : m.ajoutees) {
        // `ajoutees` is ascending, so no later one can push the note further.
        if (a > place) break;
        ++place;
    }
    return place;
}

bool parmi(const std::vector<std::size_t>& places, std::size_t i) {
    return std::binary_search(places.begin(), places.end(), i);
}

// The selection after a change: the notes it keeps where they are then, and for each note it
// took out, the notes put in its place (`a_la_place(i)`: places after), in order.
template <typename ALaPlace>
std::vector<std::size_t> selection_apres(const Modification& m, const std::vector<std::size_t>& sel,
                                         ALaPlace a_la_place) {
    std::vector<std::size_t> out;
    for (std::size_t i : sel) {
        if (!parmi(m.retirees, i)) {
            out.push_back(place_apres(m, i));
            continue;
        }
        for (std::size_t j : a_la_place(i))
            out.push_back(j);
    }
    std::sort(out.begin(), out.end());
    // Several notes taken out may point to the same new one, as joindre does, so duplicates are
    // dropped.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

ReglesEdition regles_edition(const ConversionSettings& s, char decimal_separator) {
    ReglesEdition r;
    r.pistes = contexte_arrangement(s).pistes;
    r.g = note_geometry(s, decimal_separator);
    return r;
}

// The first track whose note is the one of `n`, counted from 1, even if several tracks play it. 0
// means that the note is not playable or that no track has it.
int piste_de(const BookNote& n, const ReglesEdition& r) {
    if (!n.jouable) return 0;
    for (std::size_t j = 0; j < r.pistes.size(); ++j)
        if (r.pistes[j] == n.note) return static_cast<int>(j + 1);
    return 0;
}

// Returns an empty string when the steps are allowed. The start is checked first: a first punch
// before step h would need a start below 0 ms. The last punch may not come before the one a note
// of minimal length would have, f steps after the first.
std::string refus_pas(long premier, long dernier, const ReglesEdition& r) {
    if (static_cast<double>(premier) < r.g.h) return kAvantDebut;
    if (dernier < premier || dernier < pas_ecrit(static_cast<double>(premier) + r.g.f))
        return kTropCourte;
    return {};
}

// Does not refuse anything itself: callers that can bring a note too early or make it too short
// run refus_pas first. What the note holds besides its times, span and `inseparable` is kept.
BookNote aux_pas(BookNote n, long premier, long dernier, const ReglesEdition& r) {
    const NoteGeometry& g = r.g;
    const double ms = r.duree_pas_ms();
    n.inseparable = false; // the pair it belonged to is another now
    // A note of whole milliseconds, as a MIDI file holds it, whose first and last punches are on
    // those steps: its start in the middle of its first step (h steps before the punch), its
    // length that many whole steps and a half.
    const auto debut =
        static_cast<double>(std::llround(std::max(0.0, (static_cast<double>(premier) - g.h) * ms)));
    // The start was rounded to a whole millisecond, so the first punch is computed again from it
    // rather than taken from `premier`.
    const double first = note_span(debut, 0, g).first;
    // Whole steps beyond the punch (and the finger) to the last punch.
    const long m = dernier - pas_ecrit(first + g.f);
    // With 10 ms a step, p = 2 and m = 3, d is 5 and the length 55 ms. The half step keeps the
    // rounding to a millisecond away from the edge of a step.
    const double d = m >= 1 ? g.p + static_cast<double>(m) : g.p;
    const auto longueur = static_cast<double>(std::llround((d + 0.5) * ms));
    // Rounding may still miss by a millisecond, so its neighbours are tried too. A length is
    // accepted only if note_span gives back exactly the d and the two steps asked for.
    for (const double l : {longueur, longueur - 1, longueur + 1}) {
        const NoteSpan s = note_span(debut, l, g);
        if (l < 0 || s.d != d || pas_ecrit(s.first) != premier || pas_ecrit(s.last) != dernier)
            continue;
        n.start_ms = debut;
        n.duration_ms = l;
        n.span = s;
        return n;
    }
    // Steps far shorter than a millisecond: the steps themselves (a book file refuses it).
    NoteSpan s;
    s.first = static_cast<double>(premier);
    s.d = g.p + static_cast<double>(std::max(0L, dernier - premier));
    s.last = static_cast<double>(dernier);
    n.span = s;
    n.start_ms = debut;
    n.duration_ms = (s.d + 0.5) * ms;
    return n;
}

// `piste` must be a track from 1 to the number of tracks, with a note on it: ajouter checks this
// before calling.
BookNote nouvelle_note(int piste, long premier, long dernier, const ReglesEdition& r) {
    BookNote n;
    n.part = {-1, 1}; // from no part of the file
    n.velocity = 100;
    changer_note(n, r.pistes[static_cast<std::size_t>(piste - 1)]);
    return aux_pas(n, premier, dernier, r);
}

// The list must be in the very state the change was computed from, since the places are plain
// indexes.
void appliquer(std::vector<BookNote>& notes, const Modification& m) {
    remplacer(notes, m.retirees, m.ajoutees, m.nouvelles);
}

// The same replacement with the roles swapped: the added notes go out and the old ones return to
// their places. Several changes must be undone last first.
void defaire(std::vector<BookNote>& notes, const Modification& m) {
    remplacer(notes, m.ajoutees, m.retirees, m.anciennes);
}

// Makes one undo step of two successive in-place changes to the same notes. `premiere` keeps its
// old notes and takes the newest ones, so undoing it goes back to before both. On false, it is
// left as it was.
bool fusionner(Modification& premiere, const Modification& suivante) {
    if (!premiere.sur_place() || !suivante.sur_place() || premiere.ajoutees != suivante.retirees)
        return false;
    premiere.nouvelles = suivante.nouvelles;
    return true;
}

Edition ajouter(const std::vector<BookNote>& notes, int piste, long premier, long dernier,
                const ReglesEdition& r) {
    if (piste < 1 || static_cast<std::size_t>(piste) > r.pistes.size() ||
        r.pistes[static_cast<std::size_t>(piste - 1)] < 0)
        return refus(kSansPiste);
    Edition e;
    e.refus = refus_pas(premier, dernier, r);
    if (!e.ok()) return e;
    // Nothing is taken out and the note goes at the end, so its place after the change is the old
    // size, which is the selection below.
    e.m = changement(notes, {}, {{notes.size(), nouvelle_note(piste, premier, dernier, r)}});
    e.selection = {notes.size()};
    return e;
}

Edition supprimer(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel) {
    if (sel.empty()) return refus(kAucuneNote);
    Edition e;
    e.m = changement(notes, sel, {});
    return e;
}

Edition deplacer(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel, long pas,
                 int pistes, const ReglesEdition& r) {
    return sur_place(notes, sel, r,
                     [&](BookNote& n, long& premier, long& dernier, std::string& why) {
                         // Both ends move by the same number of steps, which keeps the length in
                         // steps. sur_place checks the result.
                         premier += pas;
                         dernier += pas;
                         // Leaves before looking for a track, so a note that is on none can still
                         // be moved along the book.
                         if (pistes == 0) return true;
                         int j = piste_de(n, r);
                         if (j == 0) {
                             why = kSansPiste;
                             return false;
                         }
                         const int sens = pistes > 0 ? 1 : -1;
                         // Only tracks with a note other than the present one count as a move.
                         // With tracks 60, -1, 60, 62, a note 60 moved by 1 passes tracks 2 and 3
                         // and lands on track 4.
                         for (int reste = std::abs(pistes); reste > 0;) {
                             j += sens;
                             // Checked before the table is read: j may have become 0 or gone past
                             // the last track.
                             if (j < 1 || static_cast<std::size_t>(j) > r.pistes.size()) {
                                 why = kHorsPistes;
                                 return false;
                             }
                             const int note = r.pistes[static_cast<std::size_t>(j - 1)];
                             if (note >= 0 && note != n.note) --reste;
                         }
                         changer_note(n, r.pistes[static_cast<std::size_t>(j - 1)]);
                         n.placee = false;
                         return true;
                     });
}

// Moves the first punch alone. If it passes the last one, or leaves less than the minimal length,
// refus_pas refuses the edit.
Edition changer_debut(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel,
                      long pas, const ReglesEdition& r) {
    return sur_place(notes, sel, r, [pas](BookNote&, long& premier, long&, std::string&) {
        premier += pas;
        return true;
    });
}

Edition changer_fin(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel,
                    long pas, const ReglesEdition& r) {
    return sur_place(notes, sel, r, [pas](BookNote&, long&, long& dernier, std::string&) {
        dernier += pas;
        return true;
    });
}

Edition scinder(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel,
                long au_pas, const ReglesEdition& r) {
    std::vector<std::size_t> coupees;
    std::vector<Insertion> moities;
    for (std::size_t i : sel) {
        const BookNote& n = notes[i];
        const long premier = premier_pas(n), dernier = dernier_pas(n);
        // Both halves need at least one step. A note on steps 10 to 20 can be cut at 11 to 20; cut
        // at 15 it gives 10 to 14 and 15 to 20. Selected notes that the step does not cross are
        // left alone.
        if (!(premier < au_pas && au_pas <= dernier)) continue;
        for (const auto& [a, b] : {std::pair{premier, au_pas - 1}, std::pair{au_pas, dernier}})
            if (const std::string why = refus_pas(a, b, r); !why.empty()) {
                Edition e;
                e.refus = why;
                return e;
            }
        coupees.push_back(i);
        moities.push_back({i, aux_pas(n, premier, au_pas - 1, r)});
        moities.push_back({i, aux_pas(n, au_pas, dernier, r)});
    }
    if (coupees.empty()) return refus(kRienACouper);
    Edition e;
    e.m = changement(notes, coupees, moities);
    // Both halves of each note cut.
    e.selection = selection_apres(e.m, sel, [&](std::size_t i) {
        const auto k = static_cast<std::size_t>(
            std::lower_bound(coupees.begin(), coupees.end(), i) - coupees.begin());
        // Each note cut adds two insertions in a row, so the halves of the k-th are at 2k and 2k +
        // 1.
        return std::vector<std::size_t>{e.m.ajoutees[2 * k], e.m.ajoutees[2 * k + 1]};
    });
    return e;
}

// Joins the selected notes of each pitch into one running from the earliest first punch to the
// latest last one, gaps included: 10 to 14 and 20 to 30 become 10 to 30. The new note takes its
// other values from the first of its group in the list.
Edition joindre(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel,
                const ReglesEdition& r) {
    std::map<int, std::vector<std::size_t>> par_note; // the selected notes of each pitch
    for (std::size_t i : sel)
        if (notes[i].jouable) par_note[notes[i].note].push_back(i);
    std::vector<std::size_t> jointes;
    std::vector<Insertion> unes;
    std::map<std::size_t, std::size_t> premiere; // each note joined: the first of its group
    for (const auto& [note, places] : par_note) {
        // A pitch selected once has nothing to join and stays unchanged; the edit is refused only
        // if no pitch has two.
        if (places.size() < 2) continue;
        for (std::size_t i : places)
            premiere[i] = places.front();
        long premier = premier_pas(notes[places.front()]), dernier = premier;
        for (std::size_t i : places) {
            premier = std::min(premier, premier_pas(notes[i]));
            dernier = std::max(dernier, dernier_pas(notes[i]));
        }
        jointes.insert(jointes.end(), places.begin(), places.end());
        unes.push_back({places.front(), aux_pas(notes[places.front()], premier, dernier, r)});
    }
    if (unes.empty()) return refus(kRienAJoindre);
    // The groups were gathered by pitch, not by place. changement needs both lists ascending by
    // place, and `unes` must keep the order of `ajoutees` for the search below.
    std::sort(jointes.begin(), jointes.end());
    std::sort(unes.begin(), unes.end(),
              [](const Insertion& a, const Insertion& b) { return a.avant < b.avant; });
    Edition e;
    e.m = changement(notes, jointes, unes);
    e.selection = selection_apres(e.m, sel, [&](std::size_t i) {
        const std::size_t first = premiere.at(i);
        const auto q = static_cast<std::size_t>(
            std::find_if(unes.begin(), unes.end(),
                         [first](const Insertion& u) { return u.avant == first; }) -
            unes.begin());
        return std::vector<std::size_t>{e.m.ajoutees[q]};
    });
    return e;
}

Passage copier(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel) {
    Passage p;
    for (std::size_t i : sel) {
        const BookNote& n = notes[i];
        // Read before the note is added: an empty list marks the first note, whose steps set the
        // bounds instead of being compared with them.
        p.debut = p.notes.empty() ? premier_pas(n) : std::min(p.debut, premier_pas(n));
        p.fin = p.notes.empty() ? dernier_pas(n) : std::max(p.fin, dernier_pas(n));
        p.notes.push_back(n);
    }
    return p;
}

// The earliest note lands on `au_pas` and the others keep their distance from it: a passage
// starting at 40 pasted at 100 shifts by 60, so a note on 45 to 50 goes to 105 to 110. The passage
// itself is not changed and can be pasted again.
Edition coller(const std::vector<BookNote>& notes, const Passage& p, long au_pas,
               const ReglesEdition& r) {
    if (p.vide()) return refus(kRienAColler);
    const long decalage = au_pas - p.debut;
    std::vector<Insertion> collees;
    for (const BookNote& n : p.notes) {
        const long premier = premier_pas(n) + decalage, dernier = dernier_pas(n) + decalage;
        if (const std::string why = refus_pas(premier, dernier, r); !why.empty()) {
            Edition e;
            e.refus = why;
            return e;
        }
        collees.push_back({notes.size(), aux_pas(n, premier, dernier, r)});
    }
    Edition e;
    e.m = changement(notes, {}, collees);
    e.selection = e.m.ajoutees;
    return e;
}

// Works on every note of the list, not only the selected ones. They are changed in place, so `sel`
// stays valid.
Edition inserer_temps(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel,
                      long au_pas, long nombre, const ReglesEdition& r) {
    std::vector<std::size_t> changees;
    std::vector<Insertion> mises;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const long premier = premier_pas(notes[i]), dernier = dernier_pas(notes[i]);
        if (dernier < au_pas) continue;
        // Inserting 20 steps at 100 moves a note on 100 to 105 to 120 to 125, but a note on 90 to
        // 105, which is sounding there, keeps its start and grows to 90 to 125.
        const long debut = premier >= au_pas ? premier + nombre : premier;
        changees.push_back(i);
        mises.push_back({i, aux_pas(notes[i], debut, dernier + nombre, r)});
    }
    Edition e;
    e.m = changement(notes, changees, mises);
    e.selection = sel;
    return e;
}

// Closes the gap left by steps `au_pas` to `fin`. Notes inside it disappear, those across an edge
// lose the part inside, later ones move up. If what is left of one note is too short to punch, the
// whole edit is refused.
Edition retirer_temps(const std::vector<BookNote>& notes, const std::vector<std::size_t>& sel,
                      long au_pas, long nombre, const ReglesEdition& r) {
    const long fin = au_pas + nombre - 1; // the last step taken out
    std::vector<std::size_t> touchees;
    std::vector<Insertion> mises;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const long premier = premier_pas(notes[i]), dernier = dernier_pas(notes[i]);
        if (dernier < au_pas) continue;
        touchees.push_back(i);
        if (premier >= au_pas && dernier <= fin) continue; // inside: gone
        // Taking 20 steps out at 100 gives fin = 119. Steps 90 to 110 become 90 to 99, 110 to 130
        // become 100 to 110, 90 to 130 become 90 to 110, and 130 to 140 become 110 to 120.
        const long debut = premier < au_pas ? premier : premier > fin ? premier - nombre : au_pas;
        const long bout = dernier > fin ? dernier - nombre : au_pas - 1;
        if (const std::string why = refus_pas(debut, bout, r); !why.empty()) {
            Edition e;
            e.refus = why;
            return e;
        }
        mises.push_back({i, aux_pas(notes[i], debut, bout, r)});
    }
    Edition e;
    e.m = changement(notes, touchees, mises);
    // The notes selected that are left, shortened or moved where they are.
    e.selection = selection_apres(e.m, sel, [&](std::size_t i) {
        std::vector<std::size_t> left;
        // `mises` and `ajoutees` run in parallel. A note that disappeared has no entry in either,
        // so it drops out of the selection.
        for (std::size_t q = 0; q < mises.size(); ++q)
            if (mises[q].avant == i) left.push_back(e.m.ajoutees[q]);
        return left;
    });
    return e;
}

long pas_d_un_temps(const ListingContents& c, double temps_ms, double duree_pas_ms) {
    if (c.livre) return kPasParTempsDuLivre;
    double tempo = 500000; // the start tempo of a MIDI file
    // The last entry at or before the time wins, so the tempos are expected in time order.
    for (const TempoChange& t : c.tempos)
        if (t.temps_ms <= temps_ms) tempo = t.tempo;
    if (!(duree_pas_ms > 0) || !(tempo > 0)) return 1;
    // The tempo is in microseconds a beat: 500000 is 500 ms, which at 10 ms a step makes 50 steps.
    // A beat never counts for less than one step.
    return std::max(1L, std::lround(tempo / 1000 / duree_pas_ms));
}

} // namespace grivo::score
