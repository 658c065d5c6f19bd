#include "run/punching_run.h"

#include "app/caption_label.h"
#include "app/clock.h"
#include "app/file_names.h"
#include "app/form3.h"
#include "app/message_lines.h"
#include "app/numbers.h"
#include "app/run_progress.h"
#include "app/shared_values.h"
#include "app/texts.h"
#include "app/wait.h"
#include "config/axis_settings_panels.h"
#include "config/settings_fields.h"
#include "link/machine_link.h"
#include "run/axes_panel.h"
#include "run/axis_primitives.h"
#include "run/context_files.h"
#include "run/counters.h"
#include "run/fast_mode_control.h"
#include "run/head_moves.h"
#include "run/note_button_action.h"
#include "run/run_messages.h"
#include "run/run_state_keeper.h"
#include "run/track_board.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"

#include <QAction>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <climits>
#include <utility>

namespace grivo {

PunchingRun::PunchingRun(SharedValues& v, SettingsFields& fields, const Controls& c,
                         const Services& s, QObject* parent)
    : QObject(parent), v_(v), fields_(fields), c_(c), s_(s) {
    // RAZ stops streamed commands at once (the manual commands' RAZ does nothing during a run).
    connect(c.axe.RAZ, &QPushButton::clicked, this, [this] {
        if (enFlux_) razDemande_ = true;
    });
}

void PunchingRun::abandon() {
    if (profondeur_ == 0) return;
    abandon_ = true;
    s_.axes.setAbandon(true);
}

std::vector<std::string> PunchingRun::notes_de_la_gamme() const {
    const int n = score::track_count(fields_.text("NBTouches"));
    std::vector<std::string> notes;
    notes.reserve(static_cast<std::size_t>(n));
    for (int j = 1; j <= n; ++j)
        notes.push_back(fields_.text("Note(" + std::to_string(j) + ")"));
    return notes;
}

void PunchingRun::Command11_Click() {
    // Only the next file of a sequence starts a run inside a run.
    if (profondeur_ > 0 && !suivant_) return;
    suivant_ = false;
    AxisPrimitives& axes = s_.axes;
    if (profondeur_ == 0) {
        abandon_ = false;
        axes.setAbandon(false);
    }
    ++profondeur_;

    finDite_ = false;

    Run r;
    if (preparation(r)) {
        // The book's context on the disk before its first advance, which is then written down
        // beside it while it is in flight.
        sauvegarde_du_pas(r);
        // The list as it is now: a file opened during a pause does not change the book under way.
        const std::vector<std::string> list = s_.score.valeurs.PunchList.entries();
        if (s_.rapide.depart() && !v_.ModeSimulation)
            marche_en_flux(r, list);
        else
            marche(r, list);
        if (!abandon_) fin_de_liste(r);
        if (!abandon_) {
            s_.etat.fin();
            sequence_de_fin();
        }
    }
    // Given up: the book under way ends so, unless its end was told already (the exit
    // sequence of a program left to itself runs inside the end sequence).
    if (abandon_ && (profondeur_ == 1 || !finDite_)) s_.etat.abandon();
    if (abandon_ && !finDite_) fin(false, run::kPerforationInterrompue);
    // The commands by hand after the run are no longer given up.
    if (--profondeur_ == 0) axes.setAbandon(false);
}

void PunchingRun::fin(bool completed, const QString& message) {
    finDite_ = true;
    emit s_.progress.runEnded(completed, message);
}

void PunchingRun::refus(const std::string& message) {
    s_.messages.service(q(message));
    s_.etat.refus();
    fin(false, q(message));
    sequence_de_fin();
}

bool PunchingRun::preparation(Run& r) {
    PerforationPanel& f = c_.Frame3;
    c_.Timer2.stop();

    // Without a machine nothing can be punched (in simulation mode the axes still move).
    if (!s_.link.isOpen()) {
        refus(run::perforation_sans_liaison(s_.link.portNumber(),
                                            s_.link.echecOuverture().toStdString()));
        return false;
    }
    const run::PunchLength P = run::longueur_poincon(fields_.text("Poincon"), v_.pas_perfo_mm);
    if (!P.ok) {
        refus(P.message);
        return false;
    }
    poincon_pas = P.poincon_pas;

    const ScoreValues& score = s_.score.valeurs;
    run::BoundsInput in;
    in.Deb_perf_mn = text(f.Deb_perf_mn);
    in.Deb_perf_sec = text(f.Deb_perf_sec);
    in.Fin_perf_mn = text(f.Fin_perf_mn);
    in.Fin_perf_sec = text(f.Fin_perf_sec);
    in.Text7 = text(f.Text7);
    in.RestitutionEnCours = s_.etat.restitution();
    in.FinModifiee = v_.FinModifiee;
    in.reste_fin_ms = static_cast<double>(score.reste_fin_ms);
    in.duree_pas_ms = score.duree_pas_ms;
    in.duree_morceau = static_cast<double>(score.duree_morceau);
    in.pas_restitue = s_.context.pasRestitue();
    const run::BoundsResult b = run::bornes_perforation(in);
    if (b.Text7) f.Text7->setText(q(*b.Text7));
    if (b.Text8) f.Text8->setText(q(*b.Text8));
    if (!b.ok) {
        refus(b.message);
        return false;
    }
    r.bornes = b.bornes;
    pas_debut = r.bornes.start;
    s_.messages.service(run::perforation_en_cours(v_.ModeSimulation));

    // No new plan, no restore during the run: they would change the plan under it.
    s_.etat.depart();

    // The book's state before anything moves, so that a fault of the first origin search saves
    // the context of this book: the cardboard on step P / 2 (or, after a restore, where the
    // context left it), the tracks free.
    AxisPrimitives& axes = s_.axes;
    axes.debutPerforation(P.compteur_Y);
    if (!s_.etat.restitution()) {
        score::reset_tracks(s_.tracks.pistes, score::track_count(fields_.text("NBTouches")));
        axes.remiseAZeroPerforations();
    }
    s_.tracks.affiche();

    axes.annuleRecalage();
    s_.link.debut_commande();
    if (!origine(r)) return false;
    v_.PerforationEnCours = true;
    s_.etat.origineTrouvee();

    f.gauge1->setMaximum(progress_int(static_cast<long long>(score.PunchList.size())));
    f.gauge1->setValue(0);
    const Sequence& suite = s_.score.sequence;
    emit s_.progress.runStarted(shown_name(score.fichier_midi), suite.index_fichier,
                                static_cast<int>(suite.fichiers_restants),
                                static_cast<long>(r.bornes.start), static_cast<long>(r.bornes.end));
    return true;
}

void PunchingRun::marche(Run& r, const std::vector<std::string>& list, score::Marche depart) {
    score::Parcours p;
    p.continuer = [this] { return !abandon_; };
    p.autre = [this](std::size_t k) { barre(k); };
    p.pas = [this, &r](const score::EntryFields& e) {
        r.etape = e.step;
        avance_carton(e, r);
    };
    // The settings are read at every step: a change made during a pause counts at once.
    p.notes = [this] { return notes_de_la_gamme(); };
    p.evenements = [this] { s_.tracks.affiche(); };
    p.visite = [this, &r](int j, const score::EntryFields& e) {
        if (!r.bornes.contains(e.step)) return false;
        return trou(j, e, r);
    };
    p.apres_visite = [this](int) { s_.tracks.affiche(); };
    p.fin_du_pas = [this, &r](std::size_t next) { fin_du_pas(r, next); };
    score::parcours(list, s_.tracks.pistes, p, std::move(depart));
}

void PunchingRun::barre(std::size_t k) {
    c_.Frame3.gauge1->setValue(progress_int(static_cast<long long>(k)));
}

void PunchingRun::fin_du_pas(Run& r, std::size_t next) {
    barre(next - 1);
    if (r.bornes.contains(r.etape)) sauvegarde_du_pas(r);
}

void PunchingRun::montre_avance(const QString& nb_PasY) {
    c_.Frame1.Text4->setText(nb_PasY);
    c_.axe.nb_PasY->setText(nb_PasY);
}

void PunchingRun::avance_comptee(const std::string& nb_PasY) {
    montre_avance(q(nb_PasY));
    s_.axes.compteAvance(nb_PasY);
}

void PunchingRun::recalage() {
    AxisPrimitives& axes = s_.axes;
    axes.recalageFait();
    axes.demandeRecalage();
    s_.link.debut_commande();
    axes.recherche_origine();
}

// The context of the step in hand, once the cardboard has moved to it and once its holes are
// punched: a power cut or a killed program loses at most that step (a resume punches it again
// whole). Between the two, the advance in flight is written down before it goes: a resume
// never starts on cardboard that stands elsewhere than the context says.
void PunchingRun::sauvegarde_du_pas(Run& r) {
    // A pending pause or stop saves its own context.
    if (abandon_ || s_.etat.arrete()) return;
    sauvegarde_dite(r, s_.context.sauvegarde_etape());
}

void PunchingRun::sauvegarde_dite(Run& r, const run::Sauvegarde& s) {
    const char* enCours = run::perforation_en_cours(v_.ModeSimulation);
    if (!s.complete() && !r.sauvegardeEnEchec)
        s_.messages.service(q(run::texte_sauvegarde(s, enCours, enCours)));
    else if (s.complete() && r.sauvegardeEnEchec)
        s_.messages.service(enCours);
    r.sauvegardeEnEchec = !s.complete();
}

void PunchingRun::avance_notee(Run& r, long long delta) {
    AxisPrimitives& axes = s_.axes;
    const std::int32_t de = axes.valeurs.compteur_Y;
    const auto vers =
        static_cast<std::int32_t>(std::clamp<long long>(de + delta, INT32_MIN, INT32_MAX));
    if (!run::a_noter(de, vers)) return;
    axes.noteAvance({de, vers});
    sauvegarde_dite(r, s_.context.sauvegarde_avance());
}

PunchingRun::Suite PunchingRun::suite(Run& r, int arrets) {
    if (abandon_) return Suite::Abandon;
    if (s_.axes.arrets() == arrets && !s_.etat.enDefaut()) return Suite::Continuer;
    // Stopped at once by the fault: after "Continuer", the origin first (the controller may
    // have restarted, the head may have moved), then the interrupted command again.
    return reprise(r) && origine(r) ? Suite::Recommencer : Suite::Abandon;
}

bool PunchingRun::origine(Run& r) {
    for (;;) {
        const int arrets = s_.axes.arrets();
        s_.axes.recherche_origine();
        const Suite s = suite(r, arrets);
        if (s != Suite::Recommencer) return s == Suite::Continuer;
    }
}

bool PunchingRun::reprise(Run& r) {
    boucle_pause(r);
    if (abandon_) return false;
    // A new command group: the controller may have restarted meanwhile.
    s_.link.debut_commande();
    r.groupeFerme = false;
    s_.axes.annuleRecalage();
    return true;
}

void PunchingRun::avance_carton(const score::EntryFields& e, Run& r) {
    AxisPrimitives& axes = s_.axes;
    for (;;) {
        const int arrets = axes.arrets();
        const run::CardboardAdvance a = run::avance_carton(e.step, axes.valeurs.compteur_Y,
                                                           r.bornes, s_.etat.avanceSuspendue());
        // Outside the bounds, and right after a restore, the advance is only counted.
        if (!a.deplacer) {
            avance_comptee(a.texte);
        } else {
            avance_notee(r, a.delta);
            avance(q(a.texte));
        }
        // A refused or unanswered advance did not count: it is made again from where the
        // counter stands.
        const Suite s = suite(r, arrets);
        if (s == Suite::Continuer && a.deplacer) sauvegarde_du_pas(r);
        if (s != Suite::Recommencer) return;
    }
}

void PunchingRun::avance(const QString& nb_PasY) {
    montre_avance(nb_PasY);
    s_.axes.deplacement_Y(nb_PasY, q(fields_.text("NbpasY")));
}

bool PunchingRun::trou(int j, const score::EntryFields& e, Run& r) {
    AxisPrimitives& axes = s_.axes;
    const long step = static_cast<long>(e.step);
    for (;;) {
        int arrets = axes.arrets();
        s_.notes.perfo_Click(j); // the head over track j
        Suite s = suite(r, arrets);
        if (s == Suite::Abandon) return false;
        if (s == Suite::Recommencer) continue;
        // A small loss of steps: back to the origin and over track j again before the stroke,
        // so that the one hole is where it belongs.
        while (s == Suite::Continuer && axes.recalageNecessaire()) {
            arrets = axes.arrets();
            recalage();
            s = suite(r, arrets);
        }
        if (s == Suite::Abandon) return false;
        if (s == Suite::Recommencer) continue;

        arrets = axes.arrets();
        const Coup coup = axes.cycle_poincon();
        if (coup.reussi || v_.ModeSimulation) {
            r.trous = true;
            emit s_.progress.holePunched(j, step, v_.ModeSimulation);
        }
        s = suite(r, arrets);
        if (s == Suite::Abandon) return false;
        if (s == Suite::Recommencer) continue; // the stroke again, over track j
        if (!s_.etat.arrete()) return true;
        // The operator's "Pause", taken after the hole: "Continuer" punches it again in place,
        // after the origin.
        if (!(reprise(r) && origine(r))) return false;
    }
}

void PunchingRun::boucle_pause(Run& r) {
    RunStateKeeper& etat = s_.etat;
    // The context of a pause clicked during a command is saved again here, the command done.
    if (etat.arrete() && !etat.enDefaut()) {
        const run::Sauvegarde s = s_.context.sauvegarde_contexte();
        if (!s.complete())
            s_.messages.service(q(run::texte_sauvegarde(s, run::kPauseContexteSauvegarde, {})));
    }
    while (etat.arrete() && !abandon_) {
        if (!r.groupeFerme) {
            s_.link.fin_commande();
            r.groupeFerme = true;
            continue;
        }
        attendre_que([&] { return !etat.arrete() || abandon_; });
    }
}

void PunchingRun::fin_de_liste(Run& r) {
    AxisPrimitives& axes = s_.axes;
    // Never "Perforation terminée" on a machine that is gone, nor past a pending pause or fault.
    if (!s_.link.isOpen()) axes.defaut_liaison();
    if (s_.etat.arrete() && !reprise(r)) return;
    c_.axe.LabelY->setText(QString::number(static_cast<long long>(r.bornes.end)));
    // The resumed book is done (or had nothing left): later runs start afresh.
    if (s_.etat.restitution()) s_.context.oubliePasRestitue();
    if (!r.trous) {
        // Nothing was punched: no "Perforation terminée", and a sequence goes no further.
        s_.messages.service(run::kAucunTrouPerfore);
        fin(false, run::kAucunTrouPerfore);
        return;
    }
    s_.messages.service(run::kPerforationTerminee);
    s_.messages.fault(run::kPerforationTerminee);
    s_.score.fichierPerfore();
    fin(true, run::kPerforationTerminee);
    if (s_.score.sequence.fichiers_restants > 0) fichier_suivant(r);
}

void PunchingRun::fichier_suivant(Run& r) {
    const run::SequenceAdvance a = run::avance_entre_cartons(
        fields_.text("Dist_cartons"), fields_.text("NbpasY"), fields_.text("PasmotY"));
    if (!a.ok) {
        s_.messages.service(q(a.message));
        return;
    }
    c_.axe.nb_PasY->setText(q(a.nb_PasY));
    // The next book is under way from its blank cardboard on: given up there, it ends so.
    finDite_ = false;
    // The blank cardboard between the books, made again after a fault that stopped it.
    Suite suivante = Suite::Recommencer;
    while (suivante == Suite::Recommencer) {
        const int arrets = s_.axes.arrets();
        s_.messages.service(run::kAvanceCarton);
        s_.axes.deplacement_Y(q(a.nb_PasY), q(fields_.text("NbpasY")));
        suivante = suite(r, arrets);
    }
    if (suivante == Suite::Abandon) return;
    s_.etat.fichierSuivant();
    const OpenResult ouvert = s_.score.ouvre_suivant(s_.score.sequence.index_fichier + 1);
    // A file that gave no plan ends the sequence with the open's message.
    if (abandon_ || !ouvert.trous) return;
    suivant_ = true;
    Command11_Click();
}

void PunchingRun::sequence_de_fin() {
    s_.link.fin_commande();
    s_.aPropos().nb_trou->show();
}

} // namespace grivo
