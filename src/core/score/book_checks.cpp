/*
 * Finds the places where notes and openings do not suit the book, and words them in French.
 * `verifications` splits the events into notes off the scale and, pitch by pitch, pairs whose
 * openings merge or leave too thin a bridge; holes on folds are looked for separately, in the
 * finished geometry. `decompte` turns the lists into counts, from which the summaries and the
 * question before punching are worded, while the detailed lines are built from the lists
 * themselves. Nothing is kept between calls.
 */
#include "score/book_checks.h"

#include "app/numbers.h"
#include "app/text_bytes.h"
#include "score/track_states.h"
#include "score/tracks_and_channels.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace grivo::score {

namespace {
std::string count_text(std::size_t n, const char* one, const char* many) {
    // Only 1 takes the singular; 0 is worded in the plural.
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "12 notes fusionnées (dont 3 inséparables)", "0 notes fusionnées".
std::string fusions_text(const Decompte& d) {
    std::string out = count_text(d.fusions, "note fusionnée", "notes fusionnées");
    if (d.inseparables)
        out += " (dont " + count_text(d.inseparables, "inséparable", "inséparables") + ")";
    return out;
}

std::string percussions_text(std::size_t n) {
    return count_text(n, "percussion sur la mélodie", "percussions sur la mélodie");
}
} // namespace

CheckSettings check_settings_from(const FieldText& field, const std::map<int, int>& percussion) {
    CheckSettings s;
    // Only the tracks are kept. Two drums on one track list it twice, which makes no difference to
    // the search in `tracks_of_notes`.
    for (const auto& [note, track] : percussion)
        s.pistes_percussion.push_back(track);
    s.pas_perfo_mm = val(field("NbpasY")) * val(field("PasmotY"));
    s.Poincon = val(field("Poincon"));
    s.Mini = val(field("Text14"));
    const int n = score::track_count(field("NBTouches"));
    // Every track gets a place, even when its field holds no playable note, so that track j stays
    // at `scale[j - 1]`; `tracks_of_notes` does the filtering.
    for (int j = 1; j <= n; ++j)
        s.scale.push_back(val(field("Note(" + std::to_string(j) + ")")));
    return s;
}

bool pont_trop_fin(long last, long first, double pas_perfo_mm, double Poincon, double Mini) {
    const double pont = pont_entre_notes_mm(last, first, pas_perfo_mm, Poincon);
    // Both bounds are strict: with a `Mini` of 2, a bridge of 1.9 mm is thin and one of 2 mm is
    // not. At `kTouch` or below, the pair is not reported as thin either.
    return pont > kTouch && pont < Mini;
}

namespace {

template <class Check> bool in_time_order(const Check& a, const Check& b) {
    if (a.temps_ms != b.temps_ms) return a.temps_ms < b.temps_ms;
    if (a.step != b.step) return a.step < b.step;
    // The track is compared only for check types that have one; for the others this branch is
    // dropped at compile time, so one template serves both.
    if constexpr (requires { a.track; })
        if (a.track != b.track) return a.track < b.track;
    if (a.part != b.part) return a.part < b.part;
    return a.note < b.note;
}

template <class Check> bool same_line(const Check& a, const Check& b) {
    // Two checks are the same when neither comes before the other. Fields that `in_time_order`
    // does not look at, such as the measured bridge, therefore do not keep them apart.
    return !in_time_order(a, b) && !in_time_order(b, a);
}

// In time order, each check once.
template <class Check> void order(std::vector<Check>& list) {
    // `std::unique` removes only neighbours, so the sort has to come first; as it is stable, the
    // check found first is the one kept.
    std::stable_sort(list.begin(), list.end(), in_time_order<Check>);
    list.erase(std::unique(list.begin(), list.end(), same_line<Check>), list.end());
}

// The tracks of each note number the scale plays, ascending; `left_out` tracks are not taken.
std::map<int, std::vector<int>> tracks_of_notes(const CheckSettings& s,
                                                const std::vector<int>& left_out = {}) {
    std::map<int, std::vector<int>> out;
    for (std::size_t j = 1; j <= s.scale.size(); ++j) {
        const double n = s.scale[j - 1];
        const int track = static_cast<int>(j);
        if (n != std::floor(n) || n <= 0 || n > 127) continue; // a track that plays no note
        // The track is left out, not its note: a note that another track also plays stays in the
        // map with that other track.
        if (std::find(left_out.begin(), left_out.end(), track) != left_out.end()) continue;
        out[static_cast<int>(n)].push_back(track);
    }
    return out;
}

} // namespace

BookChecks verifications(const std::vector<NoteEvent>& events, const CheckSettings& s) {
    BookChecks out;
    const std::map<int, std::vector<int>> tracks_of = tracks_of_notes(s);
    // The events of each note number, by first punch (stable: equal starts keep their order).
    std::map<int, std::vector<const NoteEvent*>> by_note;
    for (const NoteEvent& e : events) {
        // The scale holds the field values as doubles, hence the cast. A note off the scale goes
        // no further, so it is never paired with another.
        if (std::find(s.scale.begin(), s.scale.end(), static_cast<double>(e.note)) ==
            s.scale.end()) {
            out.hors_gamme.push_back({e.note, e.first, e.start_ms, e.part});
            continue;
        }
        by_note[e.note].push_back(&e);
    }
    for (auto& [note, list] : by_note)
        std::stable_sort(list.begin(), list.end(), [](const NoteEvent* a, const NoteEvent* b) {
            return a->first < b->first;
        });
    // Going by note number rather than by track gives one check per pair, even when several tracks
    // play the note; the check carries them all.
    for (const auto& [n, tracks] : tracks_of) {
        const auto found = by_note.find(n);
        if (found == by_note.end()) continue;
        const std::vector<const NoteEvent*>& list = found->second;
        // The farthest end so far, not the end of the event just before: after notes on steps 10
        // to 30 and 12 to 15, one that starts at 32 is measured from 30.
        long farthest = list.front()->last;
        for (std::size_t i = 1; i < list.size(); ++i) {
            const NoteEvent& e = *list[i];
            // Filled by position, so the values must follow the order of the fields in
            // `NoteCheck`. The kind is provisional and is replaced below for a thin bridge.
            NoteCheck c{CheckKind::NotesFusionnees,
                        tracks.front(),
                        tracks,
                        e.note,
                        e.first,
                        farthest,
                        e.start_ms,
                        pont_entre_notes_mm(farthest, e.first, s.pas_perfo_mm, s.Poincon),
                        e.part};
            // The branches exclude each other: a pair lands in one list at most, and in neither
            // when the bridge is wide enough.
            if (notes_fusionnees(farthest, e.first, s.pas_perfo_mm, s.Poincon)) {
                c.inseparable = e.inseparable;
                out.fusions.push_back(std::move(c));
            } else if (pont_trop_fin(farthest, e.first, s.pas_perfo_mm, s.Poincon, s.Mini)) {
                c.kind = CheckKind::PontTropFin;
                out.ponts.push_back(std::move(c));
            }
            farthest = std::max(farthest, e.last);
        }
    }
    // This list comes back already sorted and without doubles, so `order` is not called on it
    // again.
    out.percussions = percussions_sur_melodie(events, s);
    order(out.fusions);
    order(out.ponts);
    order(out.hors_gamme);
    return out;
}

std::vector<NoteCheck> percussions_sur_melodie(const std::vector<NoteEvent>& events,
                                               const CheckSettings& s) {
    // With the drum tracks left out, a drum is reported only if some other track plays its note. A
    // note on both a drum track and a melody track is still reported.
    const std::map<int, std::vector<int>> melody = tracks_of_notes(s, s.pistes_percussion);
    std::vector<NoteCheck> out;
    for (const NoteEvent& e : events) {
        if (e.part.channel != kPercussionChannel) continue;
        const auto found = melody.find(e.note);
        if (found == melody.end()) continue;
        NoteCheck c;
        c.kind = CheckKind::PercussionMelodie;
        // Tracks are gathered in ascending order, so this is the lowest of them.
        c.track = found->second.front();
        c.tracks = found->second;
        c.note = e.note;
        c.step = e.first;
        c.temps_ms = e.start_ms;
        c.part = e.part;
        out.push_back(std::move(c));
    }
    order(out);
    return out;
}

Decompte decompte(const BookChecks& c, std::size_t sur_plis) {
    // Inseparable pairs are a share of the fusions, not an addition to them. `sur_plis` is handed
    // in because `BookChecks` holds nothing about folds.
    Decompte d;
    d.fusions = c.fusions.size();
    for (const NoteCheck& k : c.fusions)
        d.inseparables += k.inseparable ? 1 : 0;
    d.ponts = c.ponts.size();
    d.hors_gamme = c.hors_gamme.size();
    d.sur_plis = sur_plis;
    d.percussions = c.percussions.size();
    return d;
}

std::vector<double> plis(double pas_plis_mm, double extent_mm) {
    std::vector<double> out;
    // The negated tests turn away NaN as well as zero and negative values; with a zero spacing the
    // loop below would never pass the extent.
    if (!(pas_plis_mm > 0) || !(extent_mm > 0)) return out;
    for (double k = 1;; ++k) {
        // Multiplied afresh for each fold, so rounding does not build up along the book. A fold
        // exactly at the end is kept: 100 mm over 200 mm gives 100 and 200.
        const double y = k * pas_plis_mm;
        if (y > extent_mm) break;
        out.push_back(y);
    }
    return out;
}

std::vector<TrouSurPli> trous_sur_plis(const BookGeometry& g, double pas_plis_mm) {
    std::vector<TrouSurPli> out;
    if (!g.ok() || !(pas_plis_mm > 0)) return out;
    for (const Opening& o : g.openings) {
        // The first fold past the near edge, if it lies before the far edge.
        const double k = std::floor(o.y0 / pas_plis_mm) + 1;
        // With folds every 100 mm, an opening from 195 to 205 gives floor(1.95) + 1 = 2, and 200
        // lies inside. One from 200 to 210 gives 3, and 300 lies beyond it, so a fold right on an
        // edge is not reported. An opening yields one entry at most, for its first fold, however
        // many it crosses.
        const double pli = k * pas_plis_mm;
        if (!(pli < o.y1)) continue;
        // `o.first` is a place in `punches_by_track`, which in turn gives the place in `punches`.
        const Punch& first = g.punches[g.punches_by_track[o.first]];
        out.push_back({o.track, o.note, first.step, pli,
                       temps_du_pas_ms(g, static_cast<double>(first.step))});
    }
    std::stable_sort(out.begin(), out.end(), [](const TrouSurPli& a, const TrouSurPli& b) {
        return a.pli_mm != b.pli_mm ? a.pli_mm < b.pli_mm : a.track < b.track;
    });
    return out;
}

std::string ligne_verification(const std::string& name, int note, double temps_ms, long step,
                               const std::vector<int>& tracks, char decimal_separator,
                               const std::string& partie) {
    std::string line = (name.empty() ? "" : name + " ") + std::to_string(note) + " à " +
                       temps_texte(temps_ms, decimal_separator) + " (pas " + std::to_string(step);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        // The first place is tested before the last, so that a single track gets ", piste " and
        // not " et ". Tracks 3, 5 and 7 read ", pistes 3, 5 et 7"; without tracks the bracket
        // holds the step alone.
        line += i == 0                   ? (tracks.size() == 1 ? ", piste " : ", pistes ")
                : i + 1 == tracks.size() ? " et "
                                         : ", ";
        line += std::to_string(tracks[i]);
    }
    line += ")";
    return partie.empty() ? line : line + " ; " + partie;
}

std::string partie_texte(const TrackChannel& part, const std::vector<PartSummary>& parts) {
    const std::string channel = "canal " + std::to_string(part.channel);
    // A negative track leaves only the channel to show, and no name is looked up.
    if (part.track < 0) return channel;
    std::string out = "piste Midi " + std::to_string(part.track) + ", " + channel;
    // Entries with an empty name are passed over; when none is left for this part, the text ends
    // at the channel.
    for (const PartSummary& p : parts)
        if (p.part == part && !p.name.empty()) return out + " « " + texte_affichable(p.name) + " »";
    return out;
}

std::vector<CheckLine> lignes_verifications(const BookChecks& c, const NoteNameTable& nom_note,
                                            const std::vector<PartSummary>& parts,
                                            char decimal_separator) {
    std::vector<CheckLine> out;
    const auto add = [&](CheckList list, const char* kind, int note, double ms, long step,
                         const std::vector<int>& tracks, const TrackChannel& part,
                         bool inseparable = false) {
        // The clamp keeps the lookup inside 0 to 127 for notes transposed beyond it, while the
        // number printed is still the note's own.
        const std::string& name = nom_note[static_cast<std::size_t>(std::clamp(note, 0, 127))];
        // The track field is 0 when there is none, as for notes off the scale.
        out.push_back({list, kind,
                       ligne_verification(name, note, ms, step, tracks, decimal_separator,
                                          partie_texte(part, parts)),
                       note, step, tracks.empty() ? 0 : tracks.front(), inseparable});
    };
    const auto checks = [&](CheckList list, const char* kind, const std::vector<NoteCheck>& ks,
                            bool inseparables_only = false) {
        for (const NoteCheck& k : ks)
            if (k.inseparable || !inseparables_only)
                add(list, kind, k.note, k.temps_ms, k.step, k.tracks, k.part, k.inseparable);
    };
    checks(CheckList::Fusions, "Note fusionnée", c.fusions);
    // Goes through the fusions a second time, so an inseparable pair has a line in both lists and
    // the lines can outnumber the checks.
    checks(CheckList::Inseparables, "Paire inséparable", c.fusions, true);
    checks(CheckList::Ponts, "Pont trop fin", c.ponts);
    for (const NoteHors& n : c.hors_gamme)
        add(CheckList::HorsGamme, "Note hors gamme", n.note, n.temps_ms, n.step, {}, n.part);
    checks(CheckList::Percussions, "Percussion sur la mélodie", c.percussions);
    return out;
}

std::string resume_verifications(std::size_t fusions, std::size_t ponts, std::size_t hors_gamme,
                                 std::size_t sur_plis) {
    // Only the four counts given are filled in, so this form mentions neither percussions nor
    // inseparable pairs.
    Decompte d;
    d.fusions = fusions;
    d.ponts = ponts;
    d.hors_gamme = hors_gamme;
    d.sur_plis = sur_plis;
    return resume_verifications(d);
}

std::string resume_verifications(const Decompte& d) {
    std::vector<std::string> parts;
    // Zero counts are left out. Two fusions, one of them inseparable, and one thin bridge read "2
    // notes fusionnées (dont 1 inséparable), 1 pont trop fin".
    if (d.fusions) parts.push_back(fusions_text(d));
    if (d.ponts) parts.push_back(count_text(d.ponts, "pont trop fin", "ponts trop fins"));
    if (d.hors_gamme)
        parts.push_back(count_text(d.hors_gamme, "note hors gamme", "notes hors gamme"));
    if (d.sur_plis) parts.push_back(count_text(d.sur_plis, "trou sur un pli", "trous sur un pli"));
    if (d.percussions) parts.push_back(percussions_text(d.percussions));
    if (parts.empty()) return "aucun défaut";
    std::string out = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        out += ", " + parts[i];
    return out;
}

bool a_signaler_avant_perforation(const Decompte& d) {
    // Holes on folds are not part of the sum, so on their own they give false. Inseparable pairs
    // need no term, being counted in the fusions.
    return d.hors_gamme + d.fusions + d.ponts + d.percussions > 0;
}

std::string constat_avant_perforation(const Decompte& d) {
    // The first three counts are stated even at zero, unlike in `resume_verifications`;
    // percussions appear only when there are some.
    std::string out =
        "Le carton comporte " + count_text(d.hors_gamme, "note hors gamme", "notes hors gamme") +
        ", " + fusions_text(d) + ", " + count_text(d.ponts, "pont trop fin", "ponts trop fins");
    if (d.percussions) out += ", " + percussions_text(d.percussions);
    return out + ".";
}

std::string question_avant_perforation(const Decompte& d) {
    return constat_avant_perforation(d) + " Perforer quand même ?";
}

std::string resume_avant_perforation(const Decompte& d) {
    std::vector<std::string> parts;
    if (d.hors_gamme) parts.push_back(std::to_string(d.hors_gamme) + " hors gamme");
    if (d.fusions) parts.push_back(count_text(d.fusions, "fusionnée", "fusionnées"));
    if (d.ponts) parts.push_back(count_text(d.ponts, "pont fin", "ponts fins"));
    if (d.percussions) parts.push_back(count_text(d.percussions, "percussion", "percussions"));
    // The four counts used here are those of `a_signaler_avant_perforation`, so the text is empty
    // exactly when that function returns false.
    if (parts.empty()) return {};
    std::string out = "À vérifier : " + parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        out += ", " + parts[i];
    return out;
}

} // namespace grivo::score
