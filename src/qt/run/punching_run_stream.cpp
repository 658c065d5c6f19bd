// The punching run's walk in the streamed mode of our firmware: the commands go ahead of the
// machine, as many as it may keep queued; what they change (the counters, the tracks, the
// holes, the context of each step, the displays) is applied as their answers come, in order.
//
// Every action of the walk is an item of the queue below, with the walk's position before it
// (the plan, run/stream_plan.h); an action that sends a command waits at its place in the queue
// for its answer. When the machine stops (a fault, the operator's "Pause", RAZ, no answer, the
// line lost) the commands after the one that stopped it were flushed: the walk goes back to the
// position before the first item not applied, and walks on from there after "Continuer" and the
// origin search, as the plain walk makes the interrupted command again.

#include "run/punching_run.h"

#include "app/message_lines.h"
#include "app/numbers.h"
#include "app/run_progress.h"
#include "app/texts.h"
#include "config/settings_fields.h"
#include "link/fast_mode_link.h"
#include "link/machine_link.h"
#include "link/stream_channel.h"
#include "run/axes_panel.h"
#include "run/axis_primitives.h"
#include "run/context_files.h"
#include "run/fast_mode_control.h"
#include "run/note_button_action.h"
#include "run/reply_limits.h"
#include "run/run_messages.h"
#include "run/run_state_keeper.h"
#include "run/stream_plan.h"
#include "run/track_board.h"

#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <climits>
#include <deque>
#include <optional>
#include <utility>

namespace grivo {

namespace {

// The tag of an item's command; -1 for an item without one.
long long tag_of(const run::ItemFlux& it) {
    return it.commande ? it.commande->tag : -1;
}

} // namespace

struct PunchingRun::Flux {
    Flux(MachineLink& link, int profondeur, run::DepartFlux depart, const run::StepBounds& bornes,
         bool demipas, bool cycleAuto)
        : ch(link, profondeur), plan(std::move(depart), bornes, demipas, cycleAuto) {}
    StreamChannel ch;
    // Where the commands sent so far will have taken the walk and the machine.
    run::PlanFlux plan;
    std::deque<run::ItemFlux> items;
    bool pause = false;   // "QP" sent
    bool coupure = false; // "ZX" sent
    bool silence = false; // ... because an answer did not come
    struct Defaut {
        char lettre;
        std::optional<std::string> valeur; // of a "D"
    };
    std::optional<Defaut> defaut;
};

void PunchingRun::marche_en_flux(Run& r, const std::vector<std::string>& list) {
    score::Marche reel; // the walk as far as the machine went
    for (;;) {
        // "Mode rapide" unticked during a stop (or no longer possible): the plain walk from
        // there.
        if (!s_.rapide.actif()) {
            marche(r, list, reel);
            return;
        }
        const Issue i = troncon(r, list, reel);
        if (i == Issue::Fin || i == Issue::Abandon || abandon_) return;
        if (i == Issue::Suite) continue;
        // Stopped: after "Continuer", the origin first, then the first command not done.
        if (!(reprise(r) && origine(r))) return;
    }
}

// The commands of the plan, as far ahead as the board keeps them (an advance only once every
// command before it is answered, written down before it goes).
void PunchingRun::remplit(Run& r, Flux& f, const std::vector<std::string>& list) {
    const auto notes = [this] { return notes_de_la_gamme(); };
    const auto reglage = [this](const std::string& name) { return fields_.text(name); };
    while (!abandon_) {
        // What waits for no answer is done first: the context of the step before an advance
        // is on the disk when the advance goes.
        applique_libres(r, f);
        if (abandon_) return;
        std::vector<run::ItemFlux> items = f.plan.suivante(list, notes, reglage, f.ch.ledger());
        if (items.empty()) return;
        for (run::ItemFlux& it : items) {
            if (it.ordre == run::Ordre::Avance) avance_notee(r, static_cast<long long>(val(it.nb)));
            if (const std::optional<run::Commande>& c = it.commande) {
                if (c->argument)
                    f.ch.send(c->code, *c->argument, c->tag);
                else
                    f.ch.send(c->code, c->tag);
            }
            f.items.push_back(std::move(it));
        }
    }
}

// The items at the front that wait for no answer.
void PunchingRun::applique_libres(Run& r, Flux& f) {
    while (!f.items.empty() && !f.items.front().commande) {
        applique(r, f);
        if (abandon_) return;
    }
}

PunchingRun::Issue PunchingRun::troncon(Run& r, const std::vector<std::string>& list,
                                        score::Marche& reel) {
    AxisPrimitives& axes = s_.axes;
    MachineLink& link = s_.link;
    if (!link.isOpen()) {
        axes.defaut_liaison();
        return Issue::Arret;
    }
    if (!mode_en_flux(link, true)) {
        axes.defaut_machine(run::kModeRapideRefuse);
        return Issue::Arret;
    }
    Flux f(link, s_.rapide.profondeur(),
           {reel, s_.tracks.pistes, axes.valeurs.compteur_X, axes.valeurs.compteur_Y,
            s_.etat.avanceSuspendue()},
           r.bornes, fields_.check("Demipas")->isChecked(), fields_.check("Check2")->isChecked());
    enFlux_ = true;
    razDemande_ = false;

    for (;;) {
        remplit(r, f, list);
        applique_libres(r, f);
        if (abandon_) {
            enFlux_ = false;
            return Issue::Abandon;
        }
        if (f.items.empty() && f.plan.fin()) {
            enFlux_ = false;
            if (!mode_en_flux(link, false)) axes.defaut_machine(run::kNonReponseMachine);
            return Issue::Fin;
        }
        // The operator's "Pause" (or a fault told meanwhile): after the command in progress.
        if (s_.etat.arrete() && !f.pause && !f.coupure && !f.ch.ledger().stopping()) {
            f.pause = true;
            f.ch.pause();
        }
        if (razDemande_ && !f.coupure) {
            f.coupure = true;
            f.ch.cancel();
        }
        const double limite = f.items.empty() || !f.items.front().commande
                                  ? run::kReponseImmediateMs
                                  : f.items.front().commande->limiteMs;
        if (!f.ch.wait_event(static_cast<int>(std::min<double>(limite, INT_MAX)))) {
            if (!link.isOpen() || f.coupure) {
                // The line lost, or the machine silent even to RAZ: it cannot say what it did.
                return arret_du_flux(f, reel);
            }
            f.silence = true;
            f.coupure = true;
            f.ch.cancel();
            continue;
        }
        for (const StreamChannel::Event& e : f.ch.take_events()) {
            switch (e.event) {
            case link::LedgerEvent::Answer:
                applique(r, f);
                applique_libres(r, f);
                break;
            case link::LedgerEvent::Fault:
                f.defaut = Flux::Defaut{e.entry.answer, std::nullopt};
                if (e.entry.answer == 'D') f.defaut->valeur = f.ch.value(run::kReponseImmediateMs);
                break;
            case link::LedgerEvent::Halt:
            case link::LedgerEvent::Unexpected:
                return arret_du_flux(f, reel);
            }
        }
    }
}

// The machine has stopped: every command's fate, what the one that stopped it did, then the
// plain mode again, and where the walk goes on.
PunchingRun::Issue PunchingRun::arret_du_flux(Flux& f, score::Marche& reel) {
    AxisPrimitives& axes = s_.axes;
    MachineLink& link = s_.link;
    enFlux_ = false;
    link::LedgerReport rapport;
    if (link.isOpen() && f.ch.ledger().halted())
        rapport = f.ch.count(run::kReponseImmediateMs);
    else
        rapport = f.ch.ledger().lost();
    // The answers were applied as they came: the first command item left is the one that
    // stopped the machine (its fault, the one cut, or the first it could not report).
    const auto first = std::find_if(f.items.begin(), f.items.end(), [](const run::ItemFlux& it) {
        return it.commande.has_value();
    });
    const run::ItemFlux* item = first == f.items.end() ? nullptr : &*first;
    link::Fate fate = link::Fate::Flushed;
    for (const link::StreamEntry& e : rapport.entries) {
        if (item && e.tag == tag_of(*item)) fate = e.fate;
        if (e.frame.rfind("MY", 0) != 0) continue;
        // Y has no sensor: an advance that may have run part of the way is for the operator
        // to check; one that never started, or answered "B", moved nothing.
        if (e.fate == link::Fate::Cut || e.fate == link::Fate::Unknown)
            axes.avanceSansReponse();
        else if (e.fate == link::Fate::Flushed || e.answer == 'B')
            axes.oublieAvance();
    }
    bool suite = false;
    bool parLeCompte = false;
    const bool perdue = !link.isOpen();
    if (link.isOpen() && !mode_en_flux(link, false)) {
        // The machine does not leave the streamed mode: it is not where the book thinks.
        axes.defaut_machine(run::kNonReponseMachine);
    } else if (perdue) {
        axes.defaut_liaison(); // told again, with the cardboard to check
    } else if (f.defaut && item) {
        const char lettre = f.defaut->lettre;
        if (item->ordre == run::Ordre::Coup) {
            coup_compte();
            axes.defaut_machine(lettre == 'C' ? run::kErreurCyclePerforation
                                              : run::kErreurReposPoincon);
        } else if (lettre == 'D' && item->ordre == run::Ordre::Tete) {
            // The head moved, with a loss: counted, then as the plain move's "D".
            tete_placee(*item);
            const int arrets = axes.arrets();
            if (f.defaut->valeur)
                axes.perte(q(*f.defaut->valeur));
            else
                axes.defaut_machine(run::kNonReponseMachine);
            if (axes.arrets() == arrets && axes.recalageNecessaire()) {
                // Within the tolerance: back to the origin and over the track again; the
                // stroke follows, as the plain run makes it after its re-alignment.
                reel = item->avant;
                s_.tracks.pistes = item->pistesAvant;
                recalage();
                suite = axes.arrets() == arrets && !s_.etat.enDefaut();
            }
        } else {
            axes.defaut_machine(run::kErreurReposPoincon); // "B": nothing moved
        }
    } else if (f.silence && item && item->ordre == run::Ordre::Coup && fate == link::Fate::Cut) {
        // The plain run's watchdog: the stroke counted, "Non réponse poinçon".
        coup_compte();
        axes.defaut_machine(run::kNonReponsePoincon);
    } else if (f.silence || !rapport.exact) {
        axes.defaut_machine(run::kNonReponseMachine);
    } else if (!f.pause && !f.coupure && !f.defaut && !razDemande_ && !s_.etat.arrete()) {
        // Halted by its own watch of the line (nothing came from this program for too long):
        // the count says what ran, the walk goes on from the first command not done.
        parLeCompte = true;
    }
    if (razDemande_ && !s_.etat.arrete()) {
        // RAZ stopped the machine at once: a pause as the operator's, the context saved, the
        // origin searched at "Continuer".
        s_.etat.pause();
        const QString message = s_.context.sauvegarde_de_pause();
        s_.messages.service(message);
        emit s_.progress.runPaused(false, message);
    }
    razDemande_ = false;
    // Back to the first item not applied (every item applied: where the plan stands).
    if (!suite) {
        reel = f.items.empty() ? f.plan.marche() : f.items.front().avant;
        s_.tracks.pistes = f.items.empty() ? f.plan.pistes() : f.items.front().pistesAvant;
        s_.tracks.affiche();
    }
    if (abandon_) return Issue::Abandon;
    if (suite || parLeCompte) return Issue::Suite;
    return Issue::Arret;
}

// The head of a Tete item over its track: nb_PasX, the X counter.
void PunchingRun::tete_placee(const run::ItemFlux& it) {
    const QString nb = q(it.nb);
    c_.axe.nb_PasX->setText(nb);
    s_.axes.compteX(nb, it.sens);
}

// A stroke the machine made: the run's state (the first after a restore), nb_perforations.
void PunchingRun::coup_compte() {
    s_.etat.coup();
    s_.axes.compteCoup();
}

// The front item done: its command answered "A", or an action without a command.
void PunchingRun::applique(Run& r, Flux& f) {
    const run::ItemFlux it = std::move(f.items.front());
    f.items.pop_front();
    const score::Action& a = it.action;
    switch (a.kind) {
    case score::Action::Kind::Autre:
        barre(a.k);
        return;
    case score::Action::Kind::Pas:
        r.etape = a.e.step;
        if (it.ordre == run::Ordre::Compte) {
            avance_comptee(it.nb);
        } else {
            montre_avance(q(it.nb));
            s_.axes.oublieAvance(); // answered: the cardboard stands at its step
            s_.axes.compteY(q(it.nb));
            sauvegarde_du_pas(r);
        }
        return;
    case score::Action::Kind::Evenements:
    case score::Action::Kind::ApresVisite:
        s_.tracks.pistes = it.pistesApres;
        s_.tracks.affiche();
        return;
    case score::Action::Kind::Visite:
        if (it.ordre == run::Ordre::Tete) {
            s_.notes.affiche_note(a.j);
            tete_placee(it);
        } else if (it.ordre == run::Ordre::Coup) {
            coup_compte();
            r.trous = true;
            emit s_.progress.holePunched(a.j, static_cast<long>(a.e.step), false);
        }
        return;
    case score::Action::Kind::FinDuPas:
        fin_du_pas(r, a.k);
        return;
    case score::Action::Kind::Fin:
        return;
    }
}

} // namespace grivo
