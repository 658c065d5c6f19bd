/*
 * Walks the punch list step by step and decides which tracks are visited, leaving the actual work
 * to the caller's callbacks. For each step, `parcours` first applies the note events to the track
 * states, then visits the sounding tracks in the current direction, and finally picks the
 * direction of the next pass. The track states are shared by all these stages and carry held notes
 * from one step to the next, so the order matters.
 */
#include "run/step_walk.h"

#include "app/numbers.h"

#include <algorithm>

namespace grivo::run {

namespace {

void note_on(TrackStates& pistes, int j, const EntryFields& e) {
    Track& t = pistes[j];
    t.etat = TrackState::Tenue;
    // Overlapping notes keep the later end: with 120 stored, an end of 90 changes nothing. The
    // "NTOF" at step 90 is then ignored by note_off, and only the one at 120 releases the track.
    if (val(e.end) > val(t.fin_note)) t.fin_note = e.end;
}

void note_off(TrackStates& pistes, int j, const EntryFields& e) {
    Track& t = pistes[j];
    if (val(t.fin_note) != e.step) return;
    // Not Libre yet, so that this step's pass still visits the track one last time; fin_de_visite
    // frees it afterwards.
    t.etat = TrackState::Derniere;
    t.fin_note.clear();
}

} // namespace

std::size_t evenements_du_pas(const std::vector<std::string>& list, std::size_t k,
                              const std::vector<std::string>& notes, TrackStates& pistes) {
    const double step = read_entry(list, k).step;
    const int n = std::min(static_cast<int>(notes.size()), kMaxTracks);
    std::vector<double> scale(static_cast<std::size_t>(n));
    for (int j = 1; j <= n; ++j)
        scale[static_cast<std::size_t>(j - 1)] = val(notes[j - 1]);

    std::size_t m = k;
    for (; m <= list.size(); ++m) {
        const EntryFields e = read_entry(list, m);
        if (e.step != step) break;
        if (e.kind != EntryKind::Note && e.kind != EntryKind::Ntof) continue;
        // No break on a match: several tracks may carry the same note, and each takes the event.
        for (int j = 1; j <= n; ++j) {
            if (scale[static_cast<std::size_t>(j - 1)] != e.note) continue;
            if (e.kind == EntryKind::Note)
                note_on(pistes, j, e);
            else
                note_off(pistes, j, e);
        }
    }
    return m;
}

std::vector<int> passe_de_perforation(const TrackStates& pistes, int n, ScanDirection sens) {
    n = std::clamp(n, 0, kMaxTracks);
    std::vector<int> tracks;
    for (int i = 1; i <= n; ++i) {
        // With n = 5, descending order turns i = 1, 2 into j = 5, 4.
        const int j = sens == ScanDirection::Ascending ? i : n + 1 - i;
        if (sounding(pistes[j].etat)) tracks.push_back(j);
    }
    return tracks;
}

void fin_de_visite(TrackStates& pistes, int j) {
    if (pistes[j].etat != TrackState::Derniere) return;
    pistes[j] = Track{TrackState::Libre, {}};
}

ScanDirection sens_apres_passe(ScanDirection sens, EntryKind kind, bool trou) {
    const bool reverse =
        kind == EntryKind::Pasy ? trou : kind == EntryKind::Note || kind == EntryKind::Ntof;
    if (!reverse) return sens;
    return sens == ScanDirection::Ascending ? ScanDirection::Descending : ScanDirection::Ascending;
}

void parcours(const std::vector<std::string>& list, TrackStates& pistes, const Parcours& p) {
    const auto on = [&p] { return !p.continuer || p.continuer(); };
    ScanDirection sens = ScanDirection::Ascending;
    for (std::size_t k = 0; k <= list.size() && on();) {
        const EntryFields e = read_entry(list, k);
        if (e.kind == EntryKind::Other) {
            if (p.autre) p.autre(k);
            ++k;
            continue;
        }
        if (p.pas) p.pas(e);
        const std::vector<std::string> notes = p.notes();
        const std::size_t next =
            e.kind == EntryKind::Pasy ? k + 1 : evenements_du_pas(list, k, notes, pistes);
        if (p.evenements) p.evenements();
        bool trou = false;
        // The track list is built once, before any visit; fin_de_visite changes only the track
        // just visited, so the rest stays valid.
        for (int j : passe_de_perforation(pistes, static_cast<int>(notes.size()), sens)) {
            // Stopping in mid-pass skips fin_du_pas, so an unfinished step is not reported as
            // done.
            if (!on()) return;
            if (p.visite && p.visite(j, e)) trou = true;
            fin_de_visite(pistes, j);
            if (p.apres_visite) p.apres_visite(j);
        }
        sens = sens_apres_passe(sens, e.kind, trou);
        if (p.fin_du_pas) p.fin_du_pas(next);
        k = next;
    }
}

CardboardAdvance avance_carton(double step, std::int32_t compteur_Y, const StepBounds& bornes,
                               bool AvanceSuspendue) {
    CardboardAdvance a;
    // A step of 1200 with the counter at 1150 gives 50; a step of 1100 gives -50. The delta is
    // filled in even when deplacer is false, since the caller still counts it.
    a.delta = static_cast<long long>(step) - compteur_Y;
    a.texte = with_sign_space(a.delta);
    a.deplacer = bornes.contains(step) && !AvanceSuspendue;
    return a;
}

} // namespace grivo::run
