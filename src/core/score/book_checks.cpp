#include "score/book_checks.h"

#include "app/numbers.h"
#include "score/track_states.h"
#include "score/tracks_and_channels.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace grivo::score {

namespace {
std::string count_text(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
} // namespace

CheckSettings check_settings_from(const FieldText& field) {
    CheckSettings s;
    s.pas_perfo_mm = val(field("NbpasY")) * val(field("PasmotY"));
    s.Poincon = val(field("Poincon"));
    s.Mini = val(field("Text14"));
    const int n = score::track_count(field("NBTouches"));
    for (int j = 1; j <= n; ++j)
        s.scale.push_back(val(field("Note(" + std::to_string(j) + ")")));
    return s;
}

bool pont_trop_fin(long last, long first, double pas_perfo_mm, double Poincon, double Mini) {
    const double pont = pont_entre_notes_mm(last, first, pas_perfo_mm, Poincon);
    return pont > kTouch && pont < Mini;
}

BookChecks verifications(const std::vector<NoteEvent>& events, const CheckSettings& s) {
    BookChecks out;
    // The events of each note number, by first punch (stable: equal starts keep their order).
    std::map<int, std::vector<const NoteEvent*>> by_note;
    for (const NoteEvent& e : events) {
        if (std::find(s.scale.begin(), s.scale.end(), static_cast<double>(e.note)) ==
            s.scale.end()) {
            out.hors_gamme.push_back({e.note, e.first, e.start_ms});
            continue;
        }
        by_note[e.note].push_back(&e);
    }
    for (auto& [note, list] : by_note)
        std::stable_sort(list.begin(), list.end(), [](const NoteEvent* a, const NoteEvent* b) {
            return a->first < b->first;
        });
    for (std::size_t j = 1; j <= s.scale.size(); ++j) {
        const double n = s.scale[j - 1];
        if (n != std::floor(n) || n <= 0 || n > 127) continue; // a track that plays no note
        const auto found = by_note.find(static_cast<int>(n));
        if (found == by_note.end()) continue;
        const std::vector<const NoteEvent*>& list = found->second;
        long farthest = list.front()->last;
        for (std::size_t i = 1; i < list.size(); ++i) {
            const NoteEvent& e = *list[i];
            NoteCheck c{CheckKind::NotesFusionnees,
                        static_cast<int>(j),
                        e.note,
                        e.first,
                        farthest,
                        e.start_ms,
                        pont_entre_notes_mm(farthest, e.first, s.pas_perfo_mm, s.Poincon)};
            if (notes_fusionnees(farthest, e.first, s.pas_perfo_mm, s.Poincon)) {
                c.inseparable = e.inseparable;
                out.fusions.push_back(c);
            } else if (pont_trop_fin(farthest, e.first, s.pas_perfo_mm, s.Poincon, s.Mini)) {
                c.kind = CheckKind::PontTropFin;
                out.ponts.push_back(c);
            }
            farthest = std::max(farthest, e.last);
        }
    }
    out.percussions = percussions_sur_melodie(events, s);
    return out;
}

std::vector<NoteCheck> percussions_sur_melodie(const std::vector<NoteEvent>& events,
                                               const CheckSettings& s) {
    // The melody tracks of each note number.
    std::vector<std::vector<int>> melody(128);
    for (std::size_t j = 1; j <= s.scale.size(); ++j) {
        const double n = s.scale[j - 1];
        const int track = static_cast<int>(j);
        if (n != std::floor(n) || n < 0 || n > 127 ||
            std::find(s.pistes_percussion.begin(), s.pistes_percussion.end(), track) !=
                s.pistes_percussion.end())
            continue;
        melody[static_cast<std::size_t>(n)].push_back(track);
    }
    std::vector<NoteCheck> out;
    for (const NoteEvent& e : events) {
        if (e.part.channel != kPercussionChannel || e.note < 0 || e.note > 127) continue;
        for (int track : melody[static_cast<std::size_t>(e.note)])
            out.push_back({CheckKind::PercussionMelodie, track, e.note, e.first, 0, e.start_ms, 0});
    }
    std::stable_sort(out.begin(), out.end(), [](const NoteCheck& a, const NoteCheck& b) {
        return a.track != b.track ? a.track < b.track : a.step < b.step;
    });
    return out;
}

Decompte decompte(const BookChecks& c, std::size_t sur_plis) {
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
    if (!(pas_plis_mm > 0) || !(extent_mm > 0)) return out;
    for (double k = 1;; ++k) {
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
        const double pli = k * pas_plis_mm;
        if (!(pli < o.y1)) continue;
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
                               int track, char decimal_separator) {
    std::string line = (name.empty() ? "" : name + " ") + std::to_string(note) + " à " +
                       temps_texte(temps_ms, decimal_separator) + " (pas " + std::to_string(step);
    if (track > 0) line += ", piste " + std::to_string(track);
    return line + ")";
}

std::string resume_verifications(std::size_t fusions, std::size_t ponts, std::size_t hors_gamme,
                                 std::size_t sur_plis) {
    Decompte d;
    d.fusions = fusions;
    d.ponts = ponts;
    d.hors_gamme = hors_gamme;
    d.sur_plis = sur_plis;
    return resume_verifications(d);
}

std::string resume_verifications(const Decompte& d) {
    std::vector<std::string> parts;
    if (d.fusions) {
        parts.push_back(count_text(d.fusions, "note fusionnée", "notes fusionnées"));
        if (d.inseparables)
            parts.back() +=
                " (dont " + count_text(d.inseparables, "inséparable", "inséparables") + ")";
    }
    if (d.ponts) parts.push_back(count_text(d.ponts, "pont trop fin", "ponts trop fins"));
    if (d.hors_gamme)
        parts.push_back(count_text(d.hors_gamme, "note hors gamme", "notes hors gamme"));
    if (d.sur_plis) parts.push_back(count_text(d.sur_plis, "trou sur un pli", "trous sur un pli"));
    if (d.percussions)
        parts.push_back(
            count_text(d.percussions, "percussion sur la mélodie", "percussions sur la mélodie"));
    if (parts.empty()) return "aucun défaut";
    std::string out = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        out += ", " + parts[i];
    return out;
}

} // namespace grivo::score
