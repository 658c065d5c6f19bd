/*
 * Moves the head, the cardboard and the punch, and keeps the position counters in step with what
 * the machine answers. Each command goes through echange, which sends it, waits and sorts the
 * outcome; when no answer came, sans_reponse picks the fault or the plain message. Faults meet in
 * arret_sur_defaut, which during a run saves the context and announces the pause. The loss of the
 * line can also be signalled while a command is still waiting, so the code after a wait must
 * reckon with a stop that has already been made.
 */
#include "run/axis_primitives.h"

#include "app/backgrounds.h"
#include "app/caption_label.h"
#include "app/clock.h"
#include "app/menus.h"
#include "app/message_lines.h"
#include "app/numbers.h"
#include "app/run_progress.h"
#include "app/shared_values.h"
#include "app/texts.h"
#include "app/wait.h"
#include "config/axis_settings_panels.h"
#include "config/scale_panel.h"
#include "config/side_file.h"
#include "link/machine_link.h"
#include "link/parameter_upload.h"
#include "run/axes_panel.h"
#include "run/axis_codes.h"
#include "run/counters.h"
#include "run/head_moves.h"
#include "run/reply_limits.h"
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
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace grivo {

namespace {

constexpr double kPauseApresMouvementMs = 25;
// With this pause after each readiness question, a controller that keeps answering "B" is asked at
// most twice a second.
constexpr double kPauseEntreQuestionsMs = 500;
constexpr double kPauseApresOrigineMs = 200;

void lampe(QLabel* l, bool allumee) {
    setBackground(l, allumee ? QColor(255, 0, 0) : QColor(255, 255, 255));
}

} // namespace

AxisPrimitives::AxisPrimitives(MachineLink& link, SharedValues& v, const Controls& c,
                               MessageLines& messages, RunProgress& progress, RunStateKeeper& etat,
                               ParameterUpload& upload, std::function<run::Sauvegarde()> sauvegarde,
                               QObject* parent)
    : QObject(parent), link_(link), v_(v), c_(c), messages_(messages), progress_(progress),
      etat_(etat), upload_(upload), sauvegarde_(std::move(sauvegarde)) {
    // c_ copies a struct of references, so the panels and the timer must outlive this object.
    // Slots on one signal run in the order they were connected: this object has to be built after
    // the connection manager has connected to lineLost, or the message order described below is
    // reversed.
    connect(&c.WD_timer, &ClockTimer::timeout, this, [this] { WD_timer_Timer(); });
    // After the connection manager's own reaction: the fault's message is the last word.
    connect(&link, &MachineLink::lineLost, this, [this] {
        if (etat_.enCours() && !abandon_) defaut_liaison();
    });
}

bool AxisPrimitives::pageNotesAffichee() const {
    // isHidden tells only whether the frame itself was hidden; unlike isVisible, it does not
    // change when a parent or the whole window is out of view.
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

void AxisPrimitives::largeurMachine(const SideSettings& cote) {
    const QString& texte = cote.largeur_pas;
    const double w = val(texte.toStdString());
    // Written as !(w > 0) so that zero, a negative number and NaN all fall back to the default
    // width, like an empty setting.
    if (texte.trimmed().isEmpty() || !(w > 0))
        largeur_.reset();
    else
        largeur_ = w;
}

double AxisPrimitives::largeur() const {
    if (largeur_) return *largeur_;
    // The clamp bounds the index into Position whatever the field holds: 80 is read as 63, and -2
    // as 0, which leaves the list empty. Tracks are numbered from 1, so element 0 is not read.
    const int n = std::clamp(static_cast<int>(val(text(&c_.NBTouches))), 0, 63);
    std::vector<std::string> positions;
    for (int j = 1; j <= n; ++j)
        positions.push_back(text(c_.Frame2.Position[static_cast<std::size_t>(j)]));
    return run::largeur_par_defaut(positions, text(c_.axe.Text_origineX));
}

double AxisPrimitives::attente_mouvement_x(double pas) const {
    return run::limite_mouvement_ms(pas, text(c_.axe.VitesseX));
}

double AxisPrimitives::attente_mouvement_y(double moteur) const {
    return run::limite_mouvement_ms(moteur, text(c_.axe.VitesseY));
}

// ---- The run's counters ----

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
    // Sends no frame, and unlike compteY neither emits headMoved nor refreshes LabelY; a refused
    // sum leaves the counter as it was and becomes a machine fault.
    const run::CounterUpdate u = run::compteur_y_apres(valeurs_.compteur_Y, nb_PasY);
    if (u.ok)
        valeurs_.compteur_Y = u.value;
    else
        defaut_machine(q(u.message));
}

// ---- Faults ----

void AxisPrimitives::arret_sur_defaut(const QString& defaut, const QString& service) {
    // Counted before the test for a run, so faults told outside a run count too: recherche_origine
    // compares this number before and after to learn whether it met one.
    ++arrets_;
    // A stop while an advance is in flight (the line lost during its wait): its answer will not
    // come, the cardboard is for the operator to check, and the context says so.
    if (avanceEnCours_) avanceSansReponse();
    etat_.defaut();
    if (!etat_.enCours()) {
        // Outside a run there is no book to resume: the context file is left as it is.
        messages_.service(defaut);
        return;
    }
    // The context is written here, after the cardboard has been marked for checking. The text is
    // kept because a loss of the line told again must be able to put the same message back.
    serviceArret_ =
        q(run::texte_sauvegarde(sauvegarde_(), service.toStdString(), defaut.toStdString()));
    messages_.service(texte_arret());
    emit progress_.runPaused(true, texte_arret());
}

QString AxisPrimitives::texte_arret() const {
    // The cardboard warning is added at each reading and not stored in serviceArret_, so an
    // advance found unanswered after the stop still shows up in the message, and repriseAcceptee
    // removes it.
    if (!cartonAVerifier_) return serviceArret_;
    return serviceArret_ + " - " + q(run::verifier_carton(*cartonAVerifier_));
}

void AxisPrimitives::defaut_machine(const QString& defaut) {
    messages_.fault(defaut);
    arret_sur_defaut(defaut, q(run::defaut_sauvegarde(defaut.toStdString())));
}

void AxisPrimitives::defaut_liaison() {
    const QString defaut = q(run::liaison_perdue(link_.portNumber()));
    // One loss can arrive twice, by the lineLost signal and by the Perdue result of the command
    // that was waiting. The phase tells the second call apart, so that the context is not saved
    // again.
    if (etat_.etat().phase == run::Phase::LinkLost) {
        // Told again while stopped (the loss itself after a send that failed): no new stop,
        // the fault told once, and the stop's own message stays the last word.
        if (messages_.faultText() != defaut) messages_.fault(defaut);
        if (messages_.serviceText() != texte_arret()) messages_.service(texte_arret());
        return;
    }
    etat_.liaisonPerdue(); // during a run, "Continuer" once the machine is back
    defaut_machine(defaut);
}

void AxisPrimitives::sans_reponse(Echange e) {
    // While the window closes, a wait that ends without an answer is expected, so neither a
    // message nor a stop follows.
    if (abandon_) return;
    switch (e) {
    case Echange::Reponse:
        return;
    case Echange::NonEnvoyee:
        if (etat_.enCours())
            defaut_liaison();
        else
            messages_.service(q(run::commande_non_envoyee(link_.portNumber(),
                                                          link_.echecOuverture().toStdString())));
        return;
    case Echange::Perdue:
        defaut_liaison();
        return;
    case Echange::SansReponse:
        defaut_machine(run::kNonReponseMachine);
        return;
    }
}

AxisPrimitives::Echange AxisPrimitives::echange(const std::function<void()>& envoyer,
                                                unsigned flags, double limiteMs, const bool* own,
                                                const std::function<void()>& armer) {
    // Tested before sending, because the callers treat NonEnvoyee as proof that nothing moved;
    // once envoyer has run, a failure has to be Perdue or SansReponse.
    if (!link_.isOpen()) return Echange::NonEnvoyee;
    envoyer();
    // A flag left over from an earlier answer would end the wait at once and be taken for the
    // answer to this frame.
    link_.effacement_reponses(flags);
    if (!link_.isOpen()) return Echange::Perdue; // a write that failed loses the line at once
    // Armed after the send and only if the line held, so a watchdog does not count the sending
    // time and is not left running for a frame that was lost.
    if (armer) armer();
    // Reponse also covers the caller's own flag, so a caller that passes one must test it before
    // it concludes that the machine answered.
    if (link_.attente_reponse(flags, own, limiteMs)) return Echange::Reponse;
    return link_.isOpen() ? Echange::SansReponse : Echange::Perdue;
}

// ---- deplacement_X ----

void AxisPrimitives::deplacement_X(const QString& nb_PasX, bool sens) {
    valeurs_.SensX = sens;
    const char* code = run::code_deplacement_x(c_.Frame7.Demipas->isChecked(), sens);
    const Echange e = echange([&] { link_.envoi_trame(code, nb_PasX); }, ReplyA | ReplyB | ReplyD,
                              attente_mouvement_x(val(nb_PasX.toStdString())));
    // Counted only when the head moved: "A", or "D" (moved, with a loss the run makes good).
    bool fait = false;
    // "D" is looked at first, since it means the head did move. "B" means it did not, so the
    // counter is left alone and a fault is raised; what remains is "A", a plain success.
    if (e == Echange::Reponse) {
        if (link_.state().ReplyD)
            fait = perte_de_pas();
        else if (link_.state().ReplyB)
            defaut_machine(run::kErreurReposPoincon);
        else
            fait = true;
    } else {
        sans_reponse(e);
    }
    if (fait) compteX(nb_PasX, sens);
    afficheX();
    attente_ms(kPauseApresMouvementMs);
}

void AxisPrimitives::compteX(const QString& nb_PasX, bool sens) {
    valeurs_.SensX = sens;
    const run::CounterUpdate u =
        run::compteur_x_apres(valeurs_.compteur_X, nb_PasX.toStdString(), sens);
    // The narrowing cast is reached only for a sum that compteur_x_apres accepted. A refused one
    // leaves the old position in place and stops on a fault, and the listeners and LabelX are
    // refreshed in both cases.
    if (u.ok)
        valeurs_.compteur_X = static_cast<std::int16_t>(u.value);
    else
        defaut_machine(q(u.message));
    compteurs_changes();
    afficheX();
}

bool AxisPrimitives::perte_de_pas() {
    const QString value = link_.lecture_valeur(run::kReponseImmediateMs);
    if (value.isEmpty()) {
        sans_reponse(link_.isOpen() ? Echange::SansReponse : Echange::Perdue);
        return true; // the move was made: its "D" came
    }
    // Sent only once the value has been received; recherche_origine follows the same order after
    // its own "D".
    link_.envoi_fin_ligne();
    perte(value);
    return true;
}

void AxisPrimitives::perte(const QString& value) {
    const run::LossValue perte = run::lecture_perte(value.toStdString());
    // The count stops at 32767 instead of wrapping to a negative number. It rises before the value
    // is judged, so a report whose value can't be read counts as well.
    if (valeurs_.nb_pertes < std::numeric_limits<std::int16_t>::max()) ++valeurs_.nb_pertes;
    if (!perte.ok) {
        c_.Frame6.Text9->setText(QString::number(valeurs_.nb_pertes));
        defaut_machine(q(perte.message));
        return;
    }
    // The tolerance comes from the positions of tracks 1 and 2. A loss within it only sets
    // RecalageNecessaire, which the run reads later; a larger one stops now.
    const run::LossDecision d = run::decision_perte(
        perte, run::tolerance_perte(text(c_.Frame2.Position[1]), text(c_.Frame2.Position[2])),
        text(c_.Frame6.Text10));
    c_.Frame6.Text10->setText(q(d.Text10));
    c_.Frame6.Text9->setText(QString::number(valeurs_.nb_pertes));
    if (d.arret)
        arret_sur_defaut(q(d.defaut), q(d.Label_defautP)); // the service line only
    else
        valeurs_.RecalageNecessaire = true;
}

// ---- deplacement_Y ----

Mouvement AxisPrimitives::deplacement_Y(const QString& nb_PasY, const QString& NbpasY,
                                        bool compter) {
    // The frame carries motor steps while compteur_Y counts punch steps: 3 punch steps of 20 motor
    // steps send 60, and the counter rises by 3.
    const double moteur = run::pas_moteur_y(nb_PasY.toStdString(), NbpasY.toStdString());
    const Echange e = echange([&] { link_.envoi_trame("MY", moteur); }, ReplyA | ReplyB,
                              attente_mouvement_y(moteur));
    Mouvement m = Mouvement::Aucun;
    if (e == Echange::Reponse) {
        if (link_.state().ReplyB) {
            // Must come before defaut_machine: arret_sur_defaut takes an advance still noted as in
            // flight for an unanswered one and would ask for the cardboard to be checked.
            oublieAvance(); // nothing moved: the cardboard is where the counter says
            defaut_machine(run::kErreurReposPoincon);
        } else {
            m = Mouvement::Fait;
        }
    } else if (e != Echange::NonEnvoyee) {
        m = Mouvement::Inconnu;
        // Marked before the fault is raised, so that the stop's message already names the step to
        // check. The noted advance is deliberately not forgotten here.
        avanceSansReponse();
        sans_reponse(e);
    } else {
        oublieAvance();
        sans_reponse(e);
    }
    if (m == Mouvement::Fait) oublieAvance();
    if (m == Mouvement::Fait && compter) compteY(nb_PasY);
    afficheY();
    attente_ms(kPauseApresMouvementMs);
    return m;
}

Mouvement AxisPrimitives::deplacement_Y_a_la_main(const QString& nb_PasY, const QString& NbpasY) {
    // Read before the move, because a fault during the move can itself change the run's state.
    const bool pendantArret = etat_.jogCompte();
    const Mouvement m = deplacement_Y(nb_PasY, NbpasY, !pendantArret);
    // An unanswered jog is counted at its full length, although the cardboard may have gone only
    // part of the way; only a jog that surely moved nothing is left out.
    if (pendantArret && m != Mouvement::Aucun)
        etat_.cartonDeplace(
            static_cast<long long>(run::pas_moteur_y(nb_PasY.toStdString(), NbpasY.toStdString())));
    return m;
}

void AxisPrimitives::compteY(const QString& nb_PasY) {
    const run::CounterUpdate u = run::compteur_y_apres(valeurs_.compteur_Y, nb_PasY.toStdString());
    if (u.ok)
        valeurs_.compteur_Y = u.value;
    else
        defaut_machine(q(u.message));
    compteurs_changes();
    afficheY();
}

void AxisPrimitives::avanceSansReponse() {
    // Y has no sensor: where the cardboard stands is for the operator to check.
    cartonAVerifier_ = valeurs_.compteur_Y;
}

// ---- cycle_poincon ----

void AxisPrimitives::surveillance_poincon() {
    valeurs_.DelaiPoinconDepasse = false;
    c_.WD_timer.start();
}

void AxisPrimitives::WD_timer_Timer() {
    valeurs_.DelaiPoinconDepasse = true;
    // One expiry is enough to end the wait; without the stop, the timer would tick again and raise
    // the flag for a later stroke.
    c_.WD_timer.stop();
}

Coup AxisPrimitives::cycle_poincon(bool calibrationZ) {
    Coup coup;
    etat_.coup();
    if (pageNotesAffichee() && etat_.arrete()) {
        // A punch by hand on the notes page ends a pending pause (not one whose cardboard was
        // jogged: "Continuer" tells it first).
        etat_.perforationManuelle();
        if (!etat_.arrete()) emit progress_.runResumed();
    }
    if (!v_.ModeSimulation) {
        lampe(c_.axe.E[7], true);
        const char* code = run::code_poincon(c_.axe.Check2->isChecked());
        // Only strokes of a run are watched. Calibration and continuous advance strokes get a time
        // limit worked out from TempoZ and MaxZ instead.
        const bool surveille = v_.PerforationEnCours && !valeurs_.OperationManuelleEnCours;
        // A watched stroke is bounded by its watchdog.
        const double limite =
            surveille ? -1 : run::limite_poincon_ms(text(c_.axe.TempoZ), text(c_.axe.MaxZ));
        const Echange e = echange([&] { link_.envoi_trame(code); }, ReplyA | ReplyB | ReplyC,
                                  limite, &valeurs_.DelaiPoinconDepasse,
                                  [&] {
                                      if (surveille) surveillance_poincon();
                                  });
        if (e == Echange::Reponse) {
            const link::ReceiveState& s = link_.state();
            coup.reussi = s.ReplyA;
            if (s.ReplyB) defaut_machine(run::kErreurReposPoincon);
            if (s.ReplyC) {
                coup.erreur = true;
                if (calibrationZ)
                    messages_.fault(run::kErreurCyclePerforation); // counted, no stop
                else
                    defaut_machine(run::kErreurCyclePerforation);
            }
            // An expired watchdog ends the wait as Reponse, with no reply flag needed, which is
            // why the missing answer is detected in this branch and not by sans_reponse.
            if (valeurs_.DelaiPoinconDepasse) {
                valeurs_.DelaiPoinconDepasse = false;
                defaut_machine(run::kNonReponsePoincon);
            }
        } else {
            sans_reponse(e);
        }
        lampe(c_.axe.E[7], false);
        QCoreApplication::processEvents();
    }
    // Reached on every path: simulated, failed and unanswered strokes raise nb_perforations too.
    compteCoup();
    c_.WD_timer.stop();
    // A tick that came after the reply must not end the next, unwatched, stroke at once.
    valeurs_.DelaiPoinconDepasse = false;
    return coup;
}

void AxisPrimitives::compteCoup() {
    ++v_.nb_perforations;
}

// ---- recherche_origine ----

void AxisPrimitives::recherche_origine() {
    AxesPanel& axe = c_.axe;
    const int arretsAvant = arrets_;
    // Each way out below, early or normal, has to call axesLibres, or the axes stay marked as
    // taken.
    etat_.axesPris();
    // Readiness, before the first run since start-up only, as often as it takes. A controller
    // that restarted answers "B" until it has its parameters again: they are sent once.
    bool televerse = false;
    for (bool pret = v_.PerforationEnCours; !pret;) {
        const Echange e =
            echange([&] { link_.envoi_trame("ON"); }, ReplyA | ReplyB, run::kReponseImmediateMs);
        if (e != Echange::Reponse) {
            sans_reponse(e);
            etat_.axesLibres();
            return;
        }
        pret = !link_.state().ReplyB;
        if (!pret) {
            messages_.service(run::kCalageImpossible);
            if (!televerse) upload_.param_arduino();
            televerse = true;
        }
        attente_ms(kPauseEntreQuestionsMs);
    }

    const bool recalage = valeurs_.Recalage;
    // The position is copied now because a successful search overwrites the counter with the
    // origin, and the way back is worked out from the old value.
    const std::int16_t p = valeurs_.compteur_X;
    messages_.service(recalage ? run::kRecalageOrigine : run::kRechercheOrigine);
    lampe(axe.E[5], true);
    const bool demipas = c_.Frame7.Demipas->isChecked();
    // The search may have to cross the whole width, so the limit grows with largeur() and depends
    // on the X speed.
    const double limite =
        run::limite_reponse_ms(run::duree_origine_ms(largeur(), text(axe.VitesseX)));
    const Echange e = echange([&] { link_.envoi_trame(run::code_origine(demipas)); },
                              ReplyA | ReplyB | ReplyD, limite);
    bool trouvee = false;
    QString v; // the "D" value: where the search stopped, for a cancelled search
    if (e != Echange::Reponse) {
        sans_reponse(e);
    } else if (link_.state().ReplyB) {
        defaut_machine(run::kErreurReposPoincon);
    } else if (link_.state().ReplyD) {
        v = link_.lecture_valeur(run::kReponseImmediateMs);
        if (v.isEmpty()) {
            sans_reponse(link_.isOpen() ? Echange::SansReponse : Echange::Perdue);
        } else {
            link_.envoi_fin_ligne();
            trouvee = true;
        }
    } else {
        trouvee = true;
    }
    if (!trouvee) {
        // Nothing more moves: the head is where the machine left it, the counter as it was.
        lampe(axe.E[5], false);
        // Recalage and AnnulationDemandee keep their values on this path, so a re-alignment that
        // failed is still due at the next search.
        etat_.axesLibres();
        return;
    }

    const std::string origine = text(axe.Text_origineX);
    const auto set_x = [this](const run::CounterUpdate& u) {
        if (u.ok)
            valeurs_.compteur_X = static_cast<std::int16_t>(u.value);
        else
            defaut_machine(q(u.message));
    };
    // The head now stands at the origin, whose coordinate is Text_origineX and not necessarily 0.
    // A half is rounded to the even neighbour: 12.5 gives 12, 13.5 gives 14.
    set_x(run::compteur_x_de(round_half_even(val(origine))));
    afficheX();
    compteurs_changes();
    attente_ms(kPauseApresMouvementMs);

    if (recalage) {
        // Back to where the head was; the counter then holds where the move really took it.
        const run::XMove m = run::deplacement_recalage(p, origine, valeurs_.SensX);
        axe.nb_PasX->setText(q(m.nb_PasX));
        // Skipped if any fault was met since the search began, since after a fault nothing more
        // may move. Otherwise deplacement_X adds the way back to the origin just set.
        if (arrets_ == arretsAvant) deplacement_X(q(m.nb_PasX), m.SensX);
        valeurs_.Recalage = false;
    } else if (valeurs_.AnnulationDemandee) {
        // After a "D", the counter takes the position the machine reported for the interrupted
        // search in place of the origin set above.
        set_x(run::compteur_x_de(val(v.toStdString())));
        compteurs_changes();
    }
    valeurs_.AnnulationDemandee = false;
    lampe(axe.E[5], false);
    attente_ms(kPauseApresOrigineMs);
    // A fault met during the search keeps its message on the service line.
    if (arrets_ == arretsAvant) messages_.service(run::perforation_en_cours(v_.ModeSimulation));
    afficheX();
    etat_.axesLibres();
}

} // namespace grivo
