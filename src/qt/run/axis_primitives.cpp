#include "run/axis_primitives.h"

#include "app/backgrounds.h"
#include "app/caption_label.h"
#include "app/clock.h"
#include "app/menus.h"
#include "app/message_lines.h"
#include "app/numbers.h"
#include "app/run_progress.h"
#include "app/shared_values.h"
#include "app/wait.h"
#include "config/axis_settings_panels.h"
#include "config/scale_panel.h"
#include "link/machine_link.h"
#include "run/axes_panel.h"
#include "run/axis_codes.h"
#include "run/counters.h"
#include "run/head_moves.h"
#include "run/run_messages.h"
#include "run/run_state_keeper.h"
#include "run/step_loss.h"
#include "score/perforation_panel.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

namespace grivo {

namespace {

constexpr double kPauseApresMouvementMs = 25;
constexpr double kPauseEntreQuestionsMs = 500;
constexpr double kPauseApresOrigineMs = 200;

std::string text(const QLineEdit* e) {
    return e->text().toStdString();
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

void lampe(QLabel* l, bool allumee) {
    setBackground(l, allumee ? QColor(255, 0, 0) : QColor(255, 255, 255));
}

} // namespace

AxisPrimitives::AxisPrimitives(MachineLink& link, SharedValues& v, const Controls& c,
                               MessageLines& messages, RunProgress& progress, RunStateKeeper& etat,
                               std::function<bool(QString*)> sauvegarde, QObject* parent)
    : QObject(parent), link_(link), v_(v), c_(c), messages_(messages), progress_(progress),
      etat_(etat), sauvegarde_(std::move(sauvegarde)) {
    connect(&c.WD_timer, &ClockTimer::timeout, this, [this] { WD_timer_Timer(); });
    // After the connection manager's own reaction: the fault's message is the last word.
    connect(&link, &MachineLink::lineLost, this, [this] {
        if (enPerforation_ || liaisonEnDefaut_) defaut_liaison();
    });
}

bool AxisPrimitives::pageNotesAffichee() const {
    return !c_.Frame2.isHidden();
}

void AxisPrimitives::compteurs_changes() {
    emit progress_.headMoved(valeurs_.compteur_X, valeurs_.compteur_Y);
}

void AxisPrimitives::afficheX() {
    c_.axe.LabelX->setText(QString::number(valeurs_.compteur_X));
}

void AxisPrimitives::afficheY() {
    c_.axe.LabelY->setText(QString::number(valeurs_.compteur_Y));
}

void AxisPrimitives::mise_a_zero_compteurs() {
    valeurs_.compteur_X = 0;
    valeurs_.compteur_Y = 0;
    c_.axe.LabelX->setText("0");
    c_.axe.LabelY->setText("0");
    compteurs_changes();
}

// ---- Faults ----

void AxisPrimitives::debutPerforation(std::int32_t compteur_Y) {
    valeurs_.compteur_Y = compteur_Y;
}

void AxisPrimitives::remiseAZeroPerforations() {
    v_.nb_perforations = 0;
}

void AxisPrimitives::restituePerforations(std::int32_t n) {
    v_.nb_perforations = n;
}

void AxisPrimitives::compteAvance(const std::string& nb_PasY) {
    const run::CounterUpdate u = run::compteur_y_apres(valeurs_.compteur_Y, nb_PasY);
    if (u.ok)
        valeurs_.compteur_Y = u.value;
    else
        defaut_machine(q(u.message));
}

void AxisPrimitives::arret_sur_defaut(const QString& defaut) {
    etat_.defaut();
    QString why;
    if (!sauvegarde_(&why))
        messages_.service(q(run::contexte_non_sauvegarde(defaut.toStdString(), why.toStdString())));
    emit progress_.runPaused(true, messages_.serviceText());
}

void AxisPrimitives::defaut_machine(const QString& defaut) {
    messages_.fault(defaut);
    messages_.service(q(run::defaut_sauvegarde(defaut.toStdString())));
    arret_sur_defaut(defaut);
}

void AxisPrimitives::defaut_liaison() {
    const QString defaut = q(run::liaison_perdue(link_.portNumber()));
    if (liaisonEnDefaut_ && etat_.arrete()) {
        // Told again while stopped (the loss itself after a send that failed): the same
        // message, no new stop.
        messages_.fault(defaut);
        if (!messages_.serviceText().startsWith(defaut))
            messages_.service(q(run::defaut_sauvegarde(defaut.toStdString())));
        return;
    }
    liaisonEnDefaut_ = true;
    // "Continuer" is offered again once the machine is back (RunControl).
    etat_.liaisonPerdue();
    defaut_machine(defaut);
}

bool AxisPrimitives::attente_reprise() {
    if (!attenteReprise_ || abandon_) return false;
    attenteReprise_ = false; // manual commands clicked meanwhile do not wait in here
    attendre_que([this] { return !etat_.arrete() || abandon_; });
    attenteReprise_ = true;
    if (abandon_) return false;
    // The controller may have started again: a new command group, and the head re-aligned at
    // the next hole.
    link_.debut_commande();
    valeurs_.RecalageNecessaire = true;
    return true;
}

AxisPrimitives::Echange AxisPrimitives::echange(const std::function<void()>& envoyer,
                                                unsigned flags, const bool* own,
                                                const std::function<void()>& armer) {
    for (;;) {
        bool envoye = false;
        if (link_.isOpen()) {
            envoyer();
            link_.effacement_reponses(flags);
            envoye = link_.isOpen(); // a write that failed loses the line at once
            if (envoye) {
                if (armer) armer();
                if (link_.attente_reponse(flags, own)) {
                    // The machine answers: outside a run, a past loss is over.
                    if (!enPerforation_) liaisonEnDefaut_ = false;
                    return Echange::Reponse;
                }
            }
        }
        defaut_liaison();
        if (!attente_reprise()) return envoye ? Echange::SansReponse : Echange::NonEnvoyee;
        if (envoye) return Echange::SansReponse;
    }
}

// ---- deplacement_X ----

void AxisPrimitives::deplacement_X(const QString& nb_PasX, bool sens) {
    valeurs_.SensX = sens;
    const char* code = run::code_deplacement_x(c_.Frame7.Demipas->isChecked(), sens);
    const Echange e = echange([&] { link_.envoi_trame(code, nb_PasX); }, ReplyA | ReplyB | ReplyD);
    if (e == Echange::Reponse) {
        if (link_.state().ReplyD)
            perte_de_pas();
        else if (link_.state().ReplyB)
            defaut_machine(run::kErreurReposPoincon);
    }
    if (e != Echange::NonEnvoyee) {
        const run::CounterUpdate u =
            run::compteur_x_apres(valeurs_.compteur_X, nb_PasX.toStdString(), sens);
        if (u.ok)
            valeurs_.compteur_X = static_cast<std::int16_t>(u.value);
        else
            defaut_machine(q(u.message));
        compteurs_changes();
    }
    afficheX();
    attente_ms(kPauseApresMouvementMs);
}

void AxisPrimitives::perte_de_pas() {
    const QString value = link_.lecture_valeur();
    if (value.isEmpty() && !link_.isOpen()) {
        defaut_liaison();
        attente_reprise();
        return;
    }
    link_.envoi_fin_ligne();
    const run::LossValue perte = run::lecture_perte(value.toStdString());
    if (valeurs_.nb_pertes < std::numeric_limits<std::int16_t>::max()) ++valeurs_.nb_pertes;
    if (!perte.ok) {
        c_.Frame6.Text9->setText(QString::number(valeurs_.nb_pertes));
        defaut_machine(q(perte.message));
        return;
    }
    const run::LossDecision d = run::decision_perte(
        perte, run::tolerance_perte(text(c_.Frame2.Position[1]), text(c_.Frame2.Position[2])),
        text(c_.Frame6.Text10));
    c_.Frame6.Text10->setText(q(d.Text10));
    c_.Frame6.Text9->setText(QString::number(valeurs_.nb_pertes));
    if (d.arret) {
        messages_.service(q(d.Label_defautP));
        arret_sur_defaut(q(d.defaut));
    } else {
        valeurs_.RecalageNecessaire = true;
    }
}

// ---- deplacement_Y ----

void AxisPrimitives::deplacement_Y(const QString& nb_PasY, const QString& NbpasY) {
    const double moteur = run::pas_moteur_y(nb_PasY.toStdString(), NbpasY.toStdString());
    const Echange e = echange([&] { link_.envoi_trame("MY", moteur); }, ReplyA | ReplyB);
    if (e == Echange::Reponse && link_.state().ReplyB) defaut_machine(run::kErreurReposPoincon);
    if (e != Echange::NonEnvoyee) {
        const run::CounterUpdate u =
            run::compteur_y_apres(valeurs_.compteur_Y, nb_PasY.toStdString());
        if (u.ok)
            valeurs_.compteur_Y = u.value;
        else
            defaut_machine(q(u.message));
        compteurs_changes();
    }
    afficheY();
    attente_ms(kPauseApresMouvementMs);
}

// ---- cycle_poincon ----

void AxisPrimitives::surveillance_poincon() {
    valeurs_.DelaiPoinconDepasse = false;
    c_.WD_timer.start();
}

void AxisPrimitives::WD_timer_Timer() {
    valeurs_.DelaiPoinconDepasse = true;
    c_.WD_timer.stop();
}

Coup AxisPrimitives::cycle_poincon(bool calibrationZ) {
    Coup coup;
    etat_.coup();
    if (pageNotesAffichee() && etat_.arrete()) {
        // A punch by hand on the notes page ends a pending pause.
        etat_.perforationManuelle();
        emit progress_.runResumed();
    }
    if (!v_.ModeSimulation) {
        lampe(c_.axe.E[7], true);
        const char* code = run::code_poincon(c_.axe.Check2->isChecked());
        const bool surveille = v_.PerforationEnCours && !valeurs_.OperationManuelleEnCours;
        const Echange e = echange([&] { link_.envoi_trame(code); }, ReplyA | ReplyB | ReplyC,
                                  &valeurs_.DelaiPoinconDepasse,
                                  [&] {
                                      if (surveille) surveillance_poincon();
                                  });
        if (e == Echange::Reponse) {
            const link::ReceiveState& s = link_.state();
            coup.reussi = s.ReplyA;
            if (s.ReplyB) defaut_machine(run::kErreurReposPoincon);
            if (s.ReplyC) {
                messages_.fault(run::kErreurCyclePerforation);
                coup.erreur = true;
                if (!calibrationZ) defaut_machine(run::kErreurCyclePerforation);
            }
            if (valeurs_.DelaiPoinconDepasse) {
                valeurs_.DelaiPoinconDepasse = false;
                defaut_machine(run::kNonReponsePoincon);
            }
        }
        lampe(c_.axe.E[7], false);
        QCoreApplication::processEvents();
    }
    ++v_.nb_perforations;
    c_.WD_timer.stop();
    // A tick that came after the reply must not end the next, unwatched, stroke at once.
    valeurs_.DelaiPoinconDepasse = false;
    return coup;
}

// ---- recherche_origine ----

void AxisPrimitives::recherche_origine() {
    AxesPanel& axe = c_.axe;
    etat_.axesPris();
    // Readiness, before the first run since start-up only, as often as it takes.
    for (bool pret = v_.PerforationEnCours; !pret;) {
        const Echange e = echange([&] { link_.envoi_trame("ON"); }, ReplyA | ReplyB);
        if (e == Echange::NonEnvoyee) {
            etat_.axesLibres();
            return;
        }
        pret = e == Echange::SansReponse || !link_.state().ReplyB;
        if (!pret) messages_.service(run::kCalageImpossible);
        attente_ms(kPauseEntreQuestionsMs);
    }

    const bool recalage = valeurs_.Recalage;
    const std::int16_t p = valeurs_.compteur_X;
    messages_.service(recalage ? run::kRecalageOrigine : run::kRechercheOrigine);
    lampe(axe.E[5], true);
    const bool demipas = c_.Frame7.Demipas->isChecked();
    const Echange e =
        echange([&] { link_.envoi_trame(run::code_origine(demipas)); }, ReplyA | ReplyB | ReplyD);
    if (e == Echange::NonEnvoyee) {
        lampe(axe.E[5], false);
        etat_.axesLibres();
        return;
    }
    QString v; // the "D" value: where the search stopped, for a cancelled search
    if (e == Echange::Reponse && link_.state().ReplyB) defaut_machine(run::kErreurReposPoincon);
    if (e == Echange::Reponse && link_.state().ReplyD) {
        v = link_.lecture_valeur();
        if (v.isEmpty() && !link_.isOpen()) {
            defaut_liaison();
            attente_reprise();
        } else {
            link_.envoi_fin_ligne();
        }
    }

    const std::string origine = text(axe.Text_origineX);
    const auto set_x = [this](const run::CounterUpdate& u) {
        if (u.ok)
            valeurs_.compteur_X = static_cast<std::int16_t>(u.value);
        else
            defaut_machine(q(u.message));
    };
    set_x(run::compteur_x_de(round_half_even(val(origine))));
    afficheX();
    compteurs_changes();
    attente_ms(kPauseApresMouvementMs);

    if (valeurs_.Recalage) {
        const run::XMove m =
            run::deplacement_recalage(recalage ? p : valeurs_.compteur_X, origine, valeurs_.SensX);
        axe.nb_PasX->setText(q(m.nb_PasX));
        deplacement_X(q(m.nb_PasX), m.SensX);
        valeurs_.compteur_X = recalage ? p : valeurs_.compteur_X;
        afficheX();
        compteurs_changes();
        valeurs_.Recalage = false;
    } else if (valeurs_.AnnulationDemandee) {
        set_x(run::compteur_x_de(val(v.toStdString())));
        compteurs_changes();
    }
    valeurs_.AnnulationDemandee = false;
    lampe(axe.E[5], false);
    attente_ms(kPauseApresOrigineMs);
    messages_.service(run::perforation_en_cours(v_.ModeSimulation));
    afficheX();
    etat_.axesLibres();
}

} // namespace grivo
