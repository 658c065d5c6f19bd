/*
 * Walks the punch list as a state machine: each call of Marche::suivante does one piece of work
 * and returns an action, and parcours loops over these and passes them to the callbacks. A step
 * goes from its entry through its events to a pass over the sounding tracks, then sets the
 * direction of the next pass. The tracks belong to the caller and change during the walk, while
 * the position lives in Marche, so resuming needs both. Each visit must be answered with
 * visite_faite before the next call, since the direction can depend on it.
 */
#include "score/step_walk.h"

#include "app/numbers.h"

#include <algorithm>

namespace grivo::score {

namespace {

void note_on(TrackStates& pistes, int j, const EntryFields& e) {
    Track& t = pistes[j];
    t.etat = TrackState::Tenue;
    // Overlapping notes on one track keep the later end: with 107 held, a note ending at 95
    // changes nothing.
    if (val(e.end) > val(t.fin_note)) t.fin_note = e.end;
}

void note_off(TrackStates& pistes, int j, const EntryFields& e) {
    Track& t = pistes[j];
    // An end that is not the latest one is ignored. If a note up to 150 starts at 107, where
    // another ends, its NOTE sorts first and raises fin_note to 150, so the NTOF at 107 leaves the
    // track held.
    if (val(t.fin_note) != e.step) return;
    t.etat = TrackState::Derniere;
    t.fin_note.clear();
}

// The note numbers of the first `n` tracks, read again only when the scale's texts changed: a
// walk asks for the scale at every step (the run reads the fields as they are then) and a book
// of 30,000 entries would read it 20,000 times. One copy a thread: the books still to come are
// measured on threads of their own.
const std::vector<double>& scale_of(const std::vector<std::string>& notes, int n) {
    thread_local std::vector<std::string> texts;
    thread_local std::vector<double> numbers;
    const auto count = static_cast<std::size_t>(n);
    // The size test must come first: std::equal reads as many elements of notes as the cached copy
    // holds.
    if (texts.size() != count || !std::equal(texts.begin(), texts.end(), notes.begin())) {
        texts.assign(notes.begin(), notes.begin() + n);
        numbers.resize(count);
        for (std::size_t j = 0; j < count; ++j)
            numbers[j] = val(texts[j]);
    }
    // The reference is to this thread's cache, so a later call with another scale changes what it
    // shows.
    return numbers;
}

} // namespace

std::size_t evenements_du_pas(const std::vector<std::string>& list, std::size_t k,
                              const std::vector<std::string>& notes, TrackStates& pistes) {
    const double step = read_entry(list, k).step;
    const int n = std::min(static_cast<int>(notes.size()), kMaxTracks);
    const std::vector<double>& scale = scale_of(notes, n);

    std::size_t m = k;
    // The bound includes list.size(), the empty entry past the end, so the result can be
    // list.size() + 1, which suivante takes as the end of the walk.
    for (; m <= list.size(); ++m) {
        const EntryFields e = read_entry(list, m);
        if (e.step != step) break;
        if (e.kind != EntryKind::Note && e.kind != EntryKind::Ntof) continue;
        // No stop at the first match: tracks sharing a note number all change. Tracks count from
        // 1, the scale from 0.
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
        // Descending mirrors the index: with n = 5, i = 1 gives track 5 and i = 5 gives track 1.
        const int j = sens == ScanDirection::Ascending ? i : n + 1 - i;
        if (sounding(pistes[j].etat)) tracks.push_back(j);
    }
    return tracks;
}

void fin_de_visite(TrackStates& pistes, int j) {
    // A held track keeps its state; one in Derniere has now had its last visit and is freed.
    if (pistes[j].etat != TrackState::Derniere) return;
    pistes[j] = Track{TrackState::Libre, {}};
}

ScanDirection sens_apres_passe(ScanDirection sens, EntryKind kind, bool trou) {
    const bool reverse =
        kind == EntryKind::Pasy ? trou : kind == EntryKind::Note || kind == EntryKind::Ntof;
    if (!reverse) return sens;
    return sens == ScanDirection::Ascending ? ScanDirection::Descending : ScanDirection::Ascending;
}

Action Marche::suivante(const std::vector<std::string>& list,
                        const std::function<std::vector<std::string>()>& notes, TrackStates& pistes,
                        const std::vector<std::string>* fixes) {
    Action a;
    for (;;) {
        switch (phase_) {
        case Phase::Entree:
            if (k_ > list.size()) {
                phase_ = Phase::Fin;
                continue;
            }
            e_ = read_entry(list, k_);
            if (e_.kind == EntryKind::Other) {
                a.kind = Action::Kind::Autre;
                a.k = k_++;
                return a;
            }
            // The phase moves on before the action is returned, so the step is announced while the
            // tracks still stand as the previous step left them.
            phase_ = Phase::Evenements;
            a.kind = Action::Kind::Pas;
            a.e = e_;
            return a;
        case Phase::Evenements: {
            const std::vector<std::string> lues = fixes ? std::vector<std::string>{} : notes();
            // Binds to one of two existing vectors, so the fixed texts are not copied; lues must
            // outlive this reference.
            const std::vector<std::string>& n = fixes ? *fixes : lues;
            n_ = static_cast<int>(n.size());
            next_ = e_.kind == EntryKind::Pasy ? k_ + 1 : evenements_du_pas(list, k_, n, pistes);
            // Built after the events, so it includes tracks that started or ended at this step.
            passe_ = passe_de_perforation(pistes, n_, sens_);
            i_ = 0;
            trou_ = false;
            phase_ = Phase::Passe;
            a.kind = Action::Kind::Evenements;
            a.e = e_;
            return a;
        }
        case Phase::Passe:
            if (i_ >= passe_.size()) {
                phase_ = Phase::FinDuPas;
                continue;
            }
            phase_ = Phase::ApresVisite;
            a.kind = Action::Kind::Visite;
            a.e = e_;
            a.j = passe_[i_];
            return a;
        case Phase::ApresVisite:
            // The index advances here and not at the visit, so both actions name the same track.
            a.j = passe_[i_++];
            fin_de_visite(pistes, a.j);
            phase_ = Phase::Passe;
            a.kind = Action::Kind::ApresVisite;
            a.e = e_;
            return a;
        case Phase::FinDuPas:
            sens_ = sens_apres_passe(sens_, e_.kind, trou_);
            k_ = next_;
            phase_ = Phase::Entree;
            a.kind = Action::Kind::FinDuPas;
            a.e = e_;
            a.k = next_;
            return a;
        case Phase::Fin:
            // The phase stays Fin, so further calls give the same answer.
            a.kind = Action::Kind::Fin;
            return a;
        }
    }
}

void parcours(const std::vector<std::string>& list, TrackStates& pistes, const Parcours& p,
              Marche depart) {
    // Without a continuer callback the walk runs to its end.
    const auto on = [&p] { return !p.continuer || p.continuer(); };
    Marche& m = depart;
    for (;;) {
        const Action a = m.suivante(list, p.notes, pistes, p.notes_fixes);
        switch (a.kind) {
        case Action::Kind::Autre:
            // The walk has already moved past this entry when it stops here; a caller resumes from
            // the last position given to reprise.
            if (!on()) return;
            if (p.autre) p.autre(a.k);
            if (p.reprise) p.reprise(m);
            break;
        case Action::Kind::Pas:
            if (!on()) return;
            if (p.pas) p.pas(a.e);
            break;
        case Action::Kind::Evenements:
            if (p.evenements) p.evenements();
            break;
        case Action::Kind::Visite:
            if (!on()) return;
            // Without a visite callback no hole is reported, so a PASY pass then keeps its
            // direction.
            m.visite_faite(p.visite && p.visite(a.j, a.e));
            break;
        case Action::Kind::ApresVisite:
            if (p.apres_visite) p.apres_visite(a.j);
            break;
        case Action::Kind::FinDuPas:
            if (p.fin_du_pas) p.fin_du_pas(a.k);
            // Called once suivante has stored the next entry and direction, the two values a new
            // Marche needs to go on from here.
            if (p.reprise) p.reprise(m);
            break;
        case Action::Kind::Fin:
            return;
        }
    }
}

} // namespace grivo::score
