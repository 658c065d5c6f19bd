#include "run/stream_plan.h"

#include "app/numbers.h"
#include "link/stream_ledger.h"
#include "run/axis_codes.h"
#include "run/cardboard_advance.h"
#include "run/counters.h"
#include "run/head_moves.h"
#include "run/reply_limits.h"

#include <utility>

namespace grivo::run {

bool flux_possible(int depth) {
    return depth >= static_cast<int>(kCommandesParAction);
}

PlanFlux::PlanFlux(DepartFlux depart, const StepBounds& bornes, bool Demipas, bool Check2)
    : marche_(std::move(depart.marche)), pistes_(std::move(depart.pistes)), x_(depart.compteur_X),
      y_(depart.compteur_Y), suspendu_(depart.AvanceSuspendue), bornes_(bornes), demipas_(Demipas),
      cycleAuto_(Check2) {}

std::vector<ItemFlux> PlanFlux::suivante(const std::vector<std::string>& list,
                                         const std::function<std::vector<std::string>()>& notes,
                                         const Reglage& reglage, const link::StreamLedger& ledger) {
    if (fin_ || !ledger.can_send(kCommandesParAction)) return {};
    ItemFlux it;
    it.avant = marche_;
    it.pistesAvant = pistes_;
    it.action = marche_.suivante(list, notes, pistes_);
    const score::Action& a = it.action;
    switch (a.kind) {
    case score::Action::Kind::Pas: {
        const CardboardAdvance av = avance_carton(a.e.step, y_, bornes_, suspendu_);
        if (av.deplacer && ledger.outstanding("MY")) {
            // One advance in flight at a time: the walk waits here until the machine has
            // answered the one before. The strokes of the step before may still be queued
            // ahead of it, so that the machine goes on from the last stroke to the advance
            // at once; it runs them in order and stops at a fault before the advance.
            marche_ = std::move(it.avant);
            pistes_ = std::move(it.pistesAvant);
            return {};
        }
        it.nb = av.texte;
        y_ = static_cast<std::int32_t>(y_ + av.delta);
        if (!av.deplacer) {
            it.ordre = Ordre::Compte;
            break;
        }
        const double moteur = pas_moteur_y(av.texte, reglage("NbpasY"));
        it.ordre = Ordre::Avance;
        it.commande =
            Commande{"MY", moteur, limite_mouvement_ms(moteur, reglage("VitesseY")), tag_++};
        break;
    }
    case score::Action::Kind::Visite: {
        if (!bornes_.contains(a.e.step)) {
            marche_.visite_faite(false);
            break;
        }
        marche_.visite_faite(true);
        const XMove m =
            deplacement_note(reglage("Position(" + std::to_string(a.j) + ")"), std::to_string(x_));
        const double pas = val(m.nb_PasX);
        ItemFlux coup = it;
        it.ordre = Ordre::Tete;
        it.nb = m.nb_PasX;
        it.sens = m.SensX;
        it.commande = Commande{code_deplacement_x(demipas_, m.SensX), pas,
                               limite_mouvement_ms(pas, reglage("VitesseX")), tag_++};
        x_ = static_cast<std::int16_t>(m.SensX ? x_ + pas : x_ - pas);
        coup.ordre = Ordre::Coup;
        // Bounded as an unwatched stroke of the plain run, beyond its watchdog's second.
        coup.commande = Commande{code_poincon(cycleAuto_), std::nullopt,
                                 limite_poincon_ms(reglage("TempoZ"), reglage("MaxZ")), tag_++};
        suspendu_ = false; // the first stroke after a restore: the cardboard moves again
        std::vector<ItemFlux> items;
        items.push_back(std::move(it));
        items.push_back(std::move(coup));
        return items;
    }
    case score::Action::Kind::Evenements:
    case score::Action::Kind::ApresVisite:
        it.pistesApres = pistes_;
        break;
    case score::Action::Kind::Fin:
        fin_ = true;
        break;
    case score::Action::Kind::Autre:
    case score::Action::Kind::FinDuPas:
        break;
    }
    std::vector<ItemFlux> items;
    items.push_back(std::move(it));
    return items;
}

} // namespace grivo::run
