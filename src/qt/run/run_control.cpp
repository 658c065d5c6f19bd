#include "run/run_control.h"

#include "app/caption_label.h"
#include "app/clock.h"
#include "app/dialogs.h"
#include "app/form3.h"
#include "app/menus.h"
#include "app/message_lines.h"
#include "app/run_progress.h"
#include "app/shared_values.h"
#include "app/texts.h"
#include "link/connection_manager.h"
#include "link/controller_probe.h"
#include "link/machine_link.h"
#include "link/parameter_upload.h"
#include "run/advance_record.h"
#include "run/axes_panel.h"
#include "run/axis_primitives.h"
#include "run/context_files.h"
#include "run/delayed_start.h"
#include "run/punching_run.h"
#include "run/run_displays.h"
#include "run/run_messages.h"
#include "run/run_state_keeper.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>

namespace grivo {

RunControl::RunControl(SharedValues& v, const Controls& c, const Services& s, QObject* parent)
    : QObject(parent), v_(v), c_(c), s_(s) {
    horloge = [] { return QTime::currentTime().msecsSinceStartOfDay() / 1000; };
    PerforationPanel& f = c.Frame3;
    connect(f.Command12, &QPushButton::clicked, this, [this] { Command12_Click(); });
    connect(c.menus.perfo_retard, &QAction::triggered, this, [this] { perfo_retard_Click(); });
    connect(&c.Timer2, &ClockTimer::timeout, this, [this] { Timer2_Timer(); });
    connect(c.axe.LabelX, &CaptionLabel::captionChanged, this, [this] { LabelX_Change(); });
    connect(c.axe.LabelY, &CaptionLabel::captionChanged, this, [this] { LabelY_Change(); });
    // FinModifiee: written here only, by an edit of the end bound, and back to false once the
    // open has written the bounds of the whole piece.
    for (QLineEdit* e : {f.Fin_perf_mn, f.Fin_perf_sec})
        connect(e, &QLineEdit::textChanged, this, [this] { v_.FinModifiee = true; });
    connect(&s.score, &ScoreImport::bornesDuMorceau, this, [this] { v_.FinModifiee = false; });
    connect(&s.connection, &ConnectionManager::connecte, this, [this] { machine_revenue(); });
    // The copies show the counters from the start (a context saved before any move has the
    // cardboard position of line 2 all the same).
    f.Frame6->compteurXY[0]->setText(c.axe.LabelX->text());
    f.Frame6->compteurXY[1]->setText(c.axe.LabelY->text());
}

// ---- Pause and resume ----

void RunControl::Command12_Click() {
    if (!s_.etat.arrete())
        pause();
    else
        reprise();
}

void RunControl::pause() {
    s_.etat.pause();
    const QString message = s_.context.sauvegarde_de_pause();
    s_.messages.service(message);
    s_.aPropos().nb_trou->show();
    emit s_.progress.runPaused(false, message);
}

void RunControl::reprise() {
    // A second click while the readiness query waits would send a second query inside it.
    if (questionEnCours_) return;
    MachineLink& link = s_.link;
    RunStateKeeper& etat = s_.etat;
    if (!link.isOpen()) {
        s_.messages.service(q(run::reprise_sans_liaison(link.portNumber())));
        return;
    }
    // The cardboard jogged during the stop: the machine does not move it backwards. Told how
    // far, the operator brings it back to the mark of its step, then "Continuer" again.
    if (const long long jog = etat.pasMoteurDeplaces(); jog != 0) {
        s_.messages.service(q(run::carton_deplace(jog, s_.axes.valeurs.compteur_Y)));
        etat.cartonSignale();
        return;
    }
    const bool defaut = etat.enDefaut();
    // In simulation mode a pause resumes without a question; after a fault the controller may
    // have restarted all the same, and is asked.
    if (!v_.ModeSimulation || defaut) {
        questionEnCours_ = true;
        Readiness r = defaut ? parametres_puis_pret(link, s_.upload) : interrogation_pret(link);
        if (r == Readiness::NotReady) r = parametres_puis_pret(link, s_.upload);
        questionEnCours_ = false;
        if (!etat.arrete()) return; // ended meanwhile (a punch by hand on the notes page)
        if (r == Readiness::Silent) {
            s_.messages.service(q(link.isOpen() ? run::reprise_sans_reponse(link.portNumber())
                                                : run::reprise_sans_liaison(link.portNumber())));
            return;
        }
        if (r == Readiness::NotReady) {
            s_.messages.service(run::kResoudreDefaut);
            return;
        }
    }
    etat.reprise(v_.ModeSimulation);
    s_.messages.service(run::perforation_en_cours(v_.ModeSimulation));
    if (!v_.ModeSimulation) s_.messages.fault(QString());
    s_.axes.repriseAcceptee();
    emit s_.progress.runResumed();
}

void RunControl::machine_revenue() {
    if (!s_.etat.liaisonRevenue()) return;
    const std::optional<std::int32_t> pas = s_.axes.cartonAVerifier();
    s_.messages.service(pas ? q(run::liaison_retablie_carton(*pas))
                            : QString(run::kLiaisonRetablie));
}

// ---- Delayed start ----

void RunControl::perfo_retard_Click() {
    if (avantDepart && !avantDepart()) return;
    s_.etat.differeDemande();
    const int maintenant = horloge();
    const std::optional<QString> answer = s_.dialogs.input(
        QString::fromUtf8(run::kInvitePerfoRetard), q(run::texte_heure(maintenant)));
    const run::DelayedStart d =
        run::reponse_perfo_retard(answer ? answer->toStdString() : std::string(), maintenant);
    if (!d.ok) {
        // Nothing starts; "Perforer" is as it was.
        s_.messages.service(q(d.message));
        s_.etat.differeAnnule();
        return;
    }
    heure_depart = d.heure_depart;
    s_.messages.service(q(d.Label_defautP));
    if (d.demarrer_maintenant) {
        s_.run.Command11_Click();
    } else {
        s_.etat.differeArme();
        c_.Timer2.start();
    }
}

void RunControl::Timer2_Timer() {
    // A delayed start asked for after a run starts too, once no run is under way.
    if (run::depart_differe_du(horloge(), heure_depart, s_.etat.enCours()))
        s_.run.Command11_Click();
}

// ---- Displays ----

void RunControl::LabelX_Change() {
    c_.Frame3.Frame6->compteurXY[0]->setText(c_.axe.LabelX->text());
}

void RunControl::LabelY_Change() {
    ControlePanel& f6 = *c_.Frame3.Frame6;
    const QString y = c_.axe.LabelY->text();
    f6.compteurXY[1]->setText(y);
    const run::CounterDisplays d =
        run::affichage_compteurs(y.toStdString(), s_.run.poincon_pas, s_.score.valeurs.duree_pas_ms,
                                 v_.pas_perfo_mm, s_.run.pas_debut);
    f6.compteurXY[2]->setText(q(d.temps));
    f6.Long_perforee->setText(q(d.longueur));
}

} // namespace grivo
