// The punching run's walk in the streamed mode of our firmware: the commands go ahead of the
// machine, as many as it may keep queued; what they change (the counters, the tracks, the
// holes, the context of each step, the displays) is applied as their answers come, in order.
//
// Every action of the walk is an item of the queue below, with the walk's position before it;
// an action that sends a command waits at its place in the queue for its answer. When the
// machine stops (a fault, the operator's "Pause", RAZ, no answer, the line lost) the commands
// after the one that stopped it were flushed: the walk goes back to the position before the
// first item not applied, and walks on from there after "Continuer" and the origin search, as
// the plain walk makes the interrupted command again.

#include "run/punching_run.h"

#include "app/message_lines.h"
#include "app/numbers.h"
#include "app/run_progress.h"
#include "app/shared_values.h"
#include "config/axis_settings_panels.h"
#include "config/settings_fields.h"
#include "link/fast_mode_link.h"
#include "link/machine_link.h"
#include "link/stream_channel.h"
#include "run/axes_panel.h"
#include "run/axis_codes.h"
#include "run/axis_primitives.h"
#include "run/context_files.h"
#include "run/counters.h"
#include "run/fast_mode_control.h"
#include "run/head_moves.h"
#include "run/note_button_action.h"
#include "run/reply_limits.h"
#include "run/run_messages.h"
#include "run/run_state_keeper.h"
#include "run/track_board.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>
#include <climits>
#include <deque>
#include <optional>

namespace grivo {

namespace {

// A punch stroke's answer is awaited at least as long as the plain run's watchdog.
constexpr double kCoupMinimumMs = 1000;

enum class Ordre {
    Aucun,  // an action without a command
    Compte, // an advance only counted (outside the bounds, right after a restore)
    Avance, // "MY"
    Tete,   // the head over track j
    Coup,   // the stroke
};

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

int gauge_value(std::size_t k) {
    return static_cast<int>(std::min<std::size_t>(k, INT_MAX));
}

} // namespace

struct PunchingRun::Flux {
    struct Item {
        Ordre ordre = Ordre::Aucun;
        score::Action action;
        score::Marche avant; // the walk's position before the action
        score::TrackStates pistesAvant;
        score::TrackStates pistesApres; // Evenements, ApresVisite
        QString nb;                     // nb_PasX, nb_PasY
        bool sens = false;              // X towards plus
        double limiteMs = 0;            // its answer is missing past this
        long long tag = -1;             // of its command
    };
    explicit Flux(MachineLink& link, int profondeur) : ch(link, profondeur) {}
    StreamChannel ch;
    std::deque<Item> items;
    // The plan: where the commands sent so far will have taken the walk.
    score::Marche plan;
    score::TrackStates pistes;
    bool fin = false;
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
    Flux f(link, s_.rapide.profondeur());
    const int profondeur = s_.rapide.profondeur();
    enFlux_ = true;
    razDemande_ = false;

    // Where the commands sent so far will have taken the machine.
    score::Marche& plan = f.plan;
    score::TrackStates& pistes = f.pistes;
    plan = reel;
    pistes = s_.tracks.pistes;
    std::int16_t planX = axes.valeurs.compteur_X;
    std::int32_t planY = axes.valeurs.compteur_Y;
    bool planSuspendu = s_.etat.avanceSuspendue();
    const bool demipas = fields_.check("Demipas")->isChecked();
    const bool cycleAuto = fields_.check("Check2")->isChecked();
    const auto notes = [this] { return notes_de_la_gamme(); };
    long long tag = 0;

    const auto remplit = [&] {
        while (!f.fin && !abandon_ && f.ch.ledger().can_send() &&
               static_cast<int>(f.ch.ledger().outstanding()) + 2 <= profondeur) {
            Flux::Item it;
            it.avant = plan;
            it.pistesAvant = pistes;
            it.action = plan.suivante(list, notes, pistes);
            const score::Action& a = it.action;
            switch (a.kind) {
            case score::Action::Kind::Pas: {
                const run::CardboardAdvance av =
                    run::avance_carton(a.e.step, planY, r.bornes, planSuspendu);
                it.nb = q(av.texte);
                planY = static_cast<std::int32_t>(planY + av.delta);
                if (!av.deplacer) {
                    it.ordre = Ordre::Compte;
                    break;
                }
                const double moteur = run::pas_moteur_y(av.texte, fields_.text("NbpasY"));
                it.ordre = Ordre::Avance;
                it.limiteMs = axes.limiteY(moteur);
                it.tag = tag;
                f.ch.send("MY", moteur, tag++);
                break;
            }
            case score::Action::Kind::Visite: {
                if (!r.bornes.contains(a.e.step)) {
                    plan.visite_faite(false);
                    break;
                }
                plan.visite_faite(true);
                const run::XMove m = run::deplacement_note(
                    fields_.text("Position(" + std::to_string(a.j) + ")"), std::to_string(planX));
                const double pas = val(m.nb_PasX);
                Flux::Item coup = it;
                it.ordre = Ordre::Tete;
                it.nb = q(m.nb_PasX);
                it.sens = m.SensX;
                it.limiteMs = axes.limiteX(pas);
                it.tag = tag;
                f.ch.send(run::code_deplacement_x(demipas, m.SensX), pas, tag++);
                planX = static_cast<std::int16_t>(m.SensX ? planX + pas : planX - pas);
                f.items.push_back(it);
                coup.ordre = Ordre::Coup;
                coup.limiteMs =
                    std::max(kCoupMinimumMs, run::limite_reponse_ms(run::duree_poincon_ms(
                                                 fields_.text("TempoZ"), fields_.text("MaxZ"))));
                coup.tag = tag;
                f.ch.send(run::code_poincon(cycleAuto), tag++);
                planSuspendu = false;
                f.items.push_back(coup);
                continue;
            }
            case score::Action::Kind::Evenements:
            case score::Action::Kind::ApresVisite:
                it.pistesApres = pistes;
                break;
            case score::Action::Kind::Fin:
                f.fin = true;
                break;
            default:
                break;
            }
            f.items.push_back(it);
        }
    };
    // The items at the front that wait for no answer.
    const auto applique_libres = [&] {
        while (!f.items.empty() && f.items.front().tag < 0) {
            applique(r, f);
            if (abandon_) return;
        }
    };

    for (;;) {
        remplit();
        applique_libres();
        if (abandon_) {
            enFlux_ = false;
            return Issue::Abandon;
        }
        if (f.items.empty() && f.fin) {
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
        const double limite = f.items.empty() ? run::kReponseImmediateMs : f.items.front().limiteMs;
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
                applique_libres();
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
    Flux::Item* item = nullptr;
    for (Flux::Item& it : f.items)
        if (it.tag >= 0) {
            item = &it;
            break;
        }
    link::Fate fate = link::Fate::Flushed;
    for (const link::StreamEntry& e : rapport.entries) {
        if (item && e.tag == item->tag) fate = e.fate;
        // Y has no sensor: an advance that may have run part of the way is for the operator
        // to check.
        if (e.frame.rfind("MY", 0) == 0 &&
            (e.fate == link::Fate::Cut || e.fate == link::Fate::Unknown))
            axes.avanceSansReponse();
    }
    bool suite = false;
    const bool perdue = !link.isOpen();
    if (link.isOpen() && !mode_en_flux(link, false)) {
        // The machine does not leave the streamed mode: it is not where the book thinks.
        axes.defaut_machine(run::kNonReponseMachine);
    } else if (perdue) {
        axes.defaut_liaison(); // told again, with the cardboard to check
    } else if (f.defaut && item) {
        const char lettre = f.defaut->lettre;
        if (item->ordre == Ordre::Coup) {
            s_.etat.coup();
            axes.compteCoup();
            axes.defaut_machine(lettre == 'C' ? run::kErreurCyclePerforation
                                              : run::kErreurReposPoincon);
        } else if (lettre == 'D' && item->ordre == Ordre::Tete) {
            // The head moved, with a loss: counted, then as the plain move's "D".
            c_.axe.nb_PasX->setText(item->nb);
            axes.compteX(item->nb, item->sens);
            const int arrets = axes.arrets();
            if (f.defaut->valeur)
                axes.perte(QString::fromStdString(*f.defaut->valeur));
            else
                axes.defaut_machine(run::kNonReponseMachine);
            if (axes.arrets() == arrets && axes.recalageNecessaire()) {
                // Within the tolerance: back to the origin and over the track again; the
                // stroke follows, as the plain run makes it after its re-alignment.
                reel = item->avant;
                s_.tracks.pistes = item->pistesAvant;
                axes.recalageFait();
                axes.demandeRecalage();
                link.debut_commande();
                axes.recherche_origine();
                suite = axes.arrets() == arrets && !s_.etat.enDefaut();
            }
        } else {
            axes.defaut_machine(run::kErreurReposPoincon); // "B": nothing moved
        }
    } else if (f.silence && item && item->ordre == Ordre::Coup && fate == link::Fate::Cut) {
        // The plain run's watchdog: the stroke counted, "Non réponse poinçon".
        s_.etat.coup();
        axes.compteCoup();
        axes.defaut_machine(run::kNonReponsePoincon);
    } else if (f.silence || !rapport.exact) {
        axes.defaut_machine(run::kNonReponseMachine);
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
        reel = f.items.empty() ? f.plan : f.items.front().avant;
        s_.tracks.pistes = f.items.empty() ? f.pistes : f.items.front().pistesAvant;
        s_.tracks.affiche();
    }
    if (abandon_) return Issue::Abandon;
    if (suite) return Issue::Suite;
    return Issue::Arret;
}

// The front item done: its command answered "A", or an action without a command.
void PunchingRun::applique(Run& r, Flux& f) {
    const Flux::Item it = f.items.front();
    f.items.pop_front();
    AxisPrimitives& axes = s_.axes;
    const score::Action& a = it.action;
    switch (a.kind) {
    case score::Action::Kind::Autre:
        c_.Frame3.gauge1->setValue(gauge_value(a.k));
        return;
    case score::Action::Kind::Pas:
        r.etape = a.e.step;
        c_.Frame1.Text4->setText(it.nb);
        c_.axe.nb_PasY->setText(it.nb);
        if (it.ordre == Ordre::Compte) {
            axes.compteAvance(it.nb.toStdString());
        } else {
            axes.compteY(it.nb);
            sauvegarde_du_pas(r);
        }
        return;
    case score::Action::Kind::Evenements:
    case score::Action::Kind::ApresVisite:
        s_.tracks.pistes = it.pistesApres;
        s_.tracks.affiche();
        return;
    case score::Action::Kind::Visite:
        if (it.ordre == Ordre::Tete) {
            s_.notes.affiche_note(a.j);
            c_.axe.nb_PasX->setText(it.nb);
            axes.compteX(it.nb, it.sens);
        } else if (it.ordre == Ordre::Coup) {
            s_.etat.coup();
            axes.compteCoup();
            r.trous = true;
            emit s_.progress.holePunched(a.j, static_cast<long>(a.e.step), false);
        }
        return;
    case score::Action::Kind::FinDuPas:
        c_.Frame3.gauge1->setValue(gauge_value(a.k - 1));
        if (r.bornes.contains(r.etape)) sauvegarde_du_pas(r);
        return;
    case score::Action::Kind::Fin:
        return;
    }
}

} // namespace grivo
