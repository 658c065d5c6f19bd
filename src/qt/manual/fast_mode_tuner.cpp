/*
 * Finds by trial how fast and how sharply the X and Y motors can be driven before they lose steps,
 * then stores ramps kept below those limits. regler() checks every precondition, takes the machine
 * with debut(), and lets a TuningSweep per axis propose trials. Each trial sends its ramp and one
 * move, reponse() turns the machine's reply into clean, loss or fault, and the verdict goes back
 * to the sweep, which picks the next trial from it. The loops watch arret_, raised by the stop
 * button, and defaut_, raised by defaut(). The machine is released by fin() before any result is
 * written.
 */
#include "manual/fast_mode_tuner.h"

#include "app/dialogs.h"
#include "app/message_lines.h"
#include "app/numbers.h"
#include "app/run_progress.h"
#include "config/axis_settings_panels.h"
#include "config/parameter_file.h"
#include "config/side_file.h"
#include "link/fast_mode.h"
#include "link/fast_mode_link.h"
#include "link/frame.h"
#include "link/machine_link.h"
#include "link/ramp_profile.h"
#include "manual/fast_mode_tuning.h"
#include "manual/manual_panels.h"
#include "run/axes_panel.h"
#include "run/axis_codes.h"
#include "run/axis_primitives.h"
#include "run/fast_mode_control.h"
#include "run/reply_limits.h"
#include "run/run_state_keeper.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace grivo {

namespace {

// The longest Y trial, motor steps: the cardboard is out, the drive turns freely.
constexpr long long kEssaiYPlusLong = 8000;
// The replies that can end a move. reponse() reads D as a disk check followed by a value, A as a
// clean end, and whatever else of this set arrives as a punch that is not up.
constexpr unsigned kReponsesMouvement = ReplyA | ReplyB | ReplyC | ReplyD;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

std::string text(const QLineEdit* e) {
    return e->text().toStdString();
}

// Zero or a negative number becomes an empty text instead of a figure; 1200 becomes "1200".
QString nombre(long long n) {
    return n > 0 ? QString::number(n) : QString();
}

} // namespace

FastModeTuner::FastModeTuner(MachineLink& link, const Controls& c, const Services& s,
                             QObject* parent)
    : QObject(parent), link_(link), c_(c), s_(s) {
    c_.Reglage_mode_rapide.setObjectName(QStringLiteral("Reglage_mode_rapide"));
    connect(&c_.Reglage_mode_rapide, &QAction::triggered, this, [this] { regler(); });
    // "Arrêt calibration" ends the sweep at the end of the trial in progress.
    connect(c_.Calibration_axes.Stop_cal, &QPushButton::clicked, this, [this] { arret_ = true; });
}

// Used only ahead of debut(): nothing has been taken or disabled yet, so there is nothing to undo.
// The reason goes to the service line, not the fault line.
int FastModeTuner::refus(const QString& why) {
    s_.messages.service(why);
    c_.Calibration_axes.Calibration->setText(why);
    return kReglageRefuse;
}

// Stop_cal is deliberately absent from the disabled buttons, since it is the operator's way out of
// the sweep. enCours_ is needed besides the greyed menu entry because regler() can also be called
// directly.
void FastModeTuner::debut() {
    enCours_ = true;
    arret_ = false;
    defaut_ = false;
    s_.etat.axesPris();
    CalibrationPanel& p = c_.Calibration_axes;
    for (QPushButton* b : {p.CalibrerX, p.CalibrerY, p.CalibrerZ, c_.Detecteur.visu_detecteurs})
        b->setEnabled(false);
    c_.Reglage_mode_rapide.setEnabled(false);
    s_.axes.operationManuelle(true);
    emit s_.progress.manualOperation(true);
    link_.debut_commande();
}

void FastModeTuner::fin() {
    // The board back to its start speeds and without the Y watch; the fast mode then takes the
    // ramps of the side file as after a load.
    for (const std::string& trame : link::trames_rampes({}))
        link_.envoi(trame);
    link_.envoi(link::frame(link::kCodeVeilleY, 0.0));
    link_.fin_commande();
    CalibrationPanel& p = c_.Calibration_axes;
    for (QPushButton* b : {p.CalibrerX, p.CalibrerY, p.CalibrerZ, c_.Detecteur.visu_detecteurs})
        b->setEnabled(true);
    c_.Reglage_mode_rapide.setEnabled(true);
    s_.axes.operationManuelle(false);
    emit s_.progress.manualOperation(false);
    s_.etat.axesLibres();
    enCours_ = false;
}

// Raises the flag without leaving the caller: each loop sees it at its next test, and regler()
// still reaches fin().
void FastModeTuner::defaut(const QString& why) {
    s_.messages.fault(why);
    defaut_ = true;
}

// Waits for the end of the move just sent. A timeout is a fault, worded according to whether the
// link is still open.
FastModeTuner::Essai FastModeTuner::reponse(double limiteMs) {
    link_.effacement_reponses(kReponsesMouvement);
    if (!link_.attente_reponse(kReponsesMouvement, nullptr, limiteMs)) {
        defaut(link_.isOpen()
                   ? QStringLiteral("Réglage du mode rapide arrêté : non réponse machine")
                   : QStringLiteral("Réglage du mode rapide arrêté : liaison perdue "
                                    "avec la machine"));
        return Essai::Defaut;
    }
    // D is tested before A, so a reply that carries both counts as a loss. Its value has to be
    // read and the line end sent before the next frame; a value of "12" is a loss, no value at all
    // is a fault.
    if (link_.state().ReplyD) {
        const QString value = link_.lecture_valeur(run::kReponseImmediateMs);
        link_.envoi_fin_ligne();
        if (value.isEmpty()) {
            defaut(QStringLiteral("Réglage du mode rapide arrêté : non réponse machine"));
            return Essai::Defaut;
        }
        return value == QStringLiteral("99999") ? Essai::Defaut : Essai::Perte;
    }
    if (link_.state().ReplyA) return Essai::Propre;
    defaut(QStringLiteral("Réglage du mode rapide arrêté : erreur poinçon pas en position haute"));
    return Essai::Defaut;
}

// The origin search, after which the head stands at the cardboard edge; a slip it finds is
// expected after a loss.
bool FastModeTuner::origine() {
    link_.envoi_trame(run::code_origine(c_.Frame7.Demipas->isChecked()));
    // The time allowed follows from the head's travel over the whole width at the X speed now in
    // the box, so a slower start speed gets a longer wait.
    const double limite =
        run::limite_reponse_ms(run::duree_origine_ms(s_.axes.largeur(), text(c_.axe.VitesseX)));
    const Essai e = reponse(limite);
    // reponse() gives Defaut for the value "99999" without a message of its own. defaut_ still
    // being false marks that case, so the origin text never replaces a more precise one.
    if (e == Essai::Defaut && !defaut_)
        defaut(QStringLiteral("Réglage du mode rapide arrêté : origine X non trouvée"));
    return e != Essai::Defaut;
}

int FastModeTuner::regler(const std::function<void(const QString&)>& sortie) {
    // Three separate signs of a busy machine: this tuning, a run, or a manual operation. All the
    // refusals come before debut() and leave buttons and board untouched.
    if (enCours_ || s_.etat.enCours() || s_.axes.valeurs.OperationManuelleEnCours)
        return refus(QStringLiteral("Réglage du mode rapide impossible : la machine est occupée"));
    const std::string setPath = s_.parametres.cheminCharge();
    if (setPath.empty())
        return refus(QStringLiteral("Réglage du mode rapide impossible : aucun fichier de "
                                    "paramètres chargé"));
    if (!link_.isOpen())
        return refus(QStringLiteral("Réglage du mode rapide impossible : machine non connectée"));
    long long startX = 0, startY = 0, nbpasY = 0;
    if (!strict_integer(text(c_.axe.VitesseX), startX) || startX <= 0 ||
        !strict_integer(text(c_.axe.VitesseY), startY) || startY <= 0 ||
        !strict_integer(text(c_.Frame4.NbpasY), nbpasY) || nbpasY <= 0)
        return refus(QStringLiteral("Réglage du mode rapide impossible : Vitesse X, Vitesse Y "
                                    "et le pas Y doivent être des nombres entiers positifs"));
    const std::optional<link::FirmwareVersion> version = interrogation_version(link_);
    if (!version)
        return refus(QStringLiteral("Réglage du mode rapide impossible : ") +
                     QString::fromUtf8(link::kModeRapideInconnu));
    const bool disqueY = version->disque_y;
    // The question is asked only when the board reports a Y disk; without one Y never turns and
    // the cardboard can stay. A "no" returns the stopped status, not the refused one.
    if (disqueY && !s_.dialogs.yesNo(QStringLiteral("Réglage du mode rapide : retirer le carton "
                                                    "de la machine, les essais de Y font tourner "
                                                    "son entraînement. Le carton est-il retiré ?"),
                                     true)) {
        c_.Calibration_axes.Calibration->setText(QStringLiteral("Réglage du mode rapide annulé"));
        return kReglageArrete;
    }

    const SideSettings cote = read_side_file(setPath);
    const double margeV =
        manual::marge_lue(cote.marge_vitesse.toStdString(), manual::kMargeVitesseDefaut);
    const double margeA =
        manual::marge_lue(cote.marge_acceleration.toStdString(), manual::kMargeAccelerationDefaut);
    debut();
    QLineEdit& statut = *c_.Calibration_axes.Calibration;

    // X: moves of the machine's width, back and forth from the cardboard edge.
    statut.setText(QStringLiteral("Réglage du mode rapide en cours : moteur X"));
    const long long largeur = static_cast<long long>(s_.axes.largeur());
    // In half-step mode one step of travel takes two motor steps, and the sweep is told so.
    const long long parPas = c_.Frame7.Demipas->isChecked() ? 2 : 1;
    manual::TuningSweep x({startX, largeur, 1, 0, parPas}, margeV);
    bool plus = true;
    // The result can be ignored here: each failure of origine() leaves defaut_ raised, which keeps
    // the loop below from starting.
    origine();
    // next() is called in the test and again in the body, so it has to return the same trial until
    // result() is given. It returns nothing once the sweep is over.
    while (!arret_ && !defaut_ && x.next()) {
        const manual::Trial t = *x.next();
        const Essai e = essai_x(t, plus);
        if (e == Essai::Defaut) break;
        // Moves alternate so the head comes back to the edge. After a loss its position is
        // unknown: origine() puts it at the edge again and the next move must go in the plus
        // direction. For example plus clean, minus lost, origin, then plus.
        plus = !plus;
        if (e == Essai::Perte) {
            if (!origine()) break;
            plus = true;
        }
        // Reported only after the head has been found again; a trial cut short by a fault never
        // reaches the sweep.
        x.result(e == Essai::Perte);
        QCoreApplication::processEvents();
    }
    // Y: trains of book steps, watched by the Y disk.
    std::optional<manual::TuningSweep> y;
    if (disqueY && !arret_ && !defaut_) {
        statut.setText(QStringLiteral("Réglage du mode rapide en cours : moteur Y"));
        link_.envoi(link::frame(link::kCodeVeilleY, 1.0));
        // Y trials run one way only and need no origin search after a loss. The optional stays
        // empty without a disk, which is how the result lines below tell an axis not measured.
        y.emplace(manual::TuningAxis{startY, 0, nbpasY, kEssaiYPlusLong}, margeV);
        while (!arret_ && !defaut_ && y->next()) {
            const Essai e = essai_y(*y->next());
            if (e == Essai::Defaut) break;
            y->result(e == Essai::Perte);
            QCoreApplication::processEvents();
        }
    }
    // Settled before fin(), so a stop that arrives while the machine is being released does not
    // discard a finished sweep.
    const bool complet = !arret_ && !defaut_;
    fin();
    if (!complet) {
        statut.setText(defaut_ ? QStringLiteral("Réglage du mode rapide arrêté sur un défaut")
                               : QStringLiteral("Réglage du mode rapide arrêté"));
        return kReglageArrete;
    }

    const manual::TuningSettings rx = manual::reglage_avec_marges(x.limits(), margeV, margeA);
    const manual::TuningSettings ry =
        y ? manual::reglage_avec_marges(y->limits(), margeV, margeA) : manual::TuningSettings{};
    QStringList lignes{q(manual::ligne_resultat('X', x.limits(), rx))};
    if (y)
        lignes << q(manual::ligne_resultat('Y', y->limits(), ry));
    else
        lignes << QStringLiteral("Y : pas de disque sur le moteur Y, vitesse de démarrage gardée");
    // The machine is already released here, so a failed write only has to be reported; the result
    // lines are then not shown.
    if (!write_fast_mode_ramps(setPath, nombre(rx.duree_pas_min_us), nombre(rx.acceleration),
                               nombre(ry.duree_pas_min_us), nombre(ry.acceleration))) {
        defaut(QStringLiteral("Réglage du mode rapide : écriture impossible de ") +
               QFileInfo(QFile::decodeName(QByteArray::fromStdString(side_file_path(setPath))))
                   .fileName());
        statut.setText(QStringLiteral("Réglage du mode rapide arrêté sur un défaut"));
        return kReglageArrete;
    }
    // The side file is read a second time because the copy taken before the sweep holds the old
    // ramps. The fast mode thus uses exactly what was written.
    s_.modeRapide.reprendRampes(read_side_file(setPath));
    statut.setText(lignes.join(QStringLiteral(" ; ")));
    if (sortie) {
        for (const QString& l : lignes)
            sortie(l);
    } else {
        s_.dialogs.message(lignes.join(QLatin1Char('\n')),
                           QStringLiteral("Réglage du mode rapide"));
    }
    return kReglageEcrit;
}

// The top speed and acceleration must reach the board before the motion frame that uses them.
FastModeTuner::Essai FastModeTuner::essai_x(const manual::Trial& t, bool plus) {
    link_.envoi(link::frame("HX", static_cast<double>(t.top_us)));
    link_.envoi(link::frame("KX", static_cast<double>(t.acceleration)));
    const char* code = run::code_deplacement_x(c_.Frame7.Demipas->isChecked(), plus);
    link_.envoi_trame(code, static_cast<double>(t.steps));
    // The reply limit is computed for this very trial from start speed, top speed and
    // acceleration, as a fixed limit would not suit both slow and fast ones. The duration is in
    // microseconds: 200000 is passed on as 200 ms.
    const double us = link::duree_mouvement_us(t.steps, {val(text(c_.axe.VitesseX)),
                                                         static_cast<double>(t.top_us),
                                                         static_cast<double>(t.acceleration)});
    return reponse(run::limite_reponse_ms(us / 1000));
}

// Same sequence as essai_x() without a direction, since the Y frame is the same for each trial.
FastModeTuner::Essai FastModeTuner::essai_y(const manual::Trial& t) {
    link_.envoi(link::frame("HY", static_cast<double>(t.top_us)));
    link_.envoi(link::frame("KY", static_cast<double>(t.acceleration)));
    link_.envoi_trame("MY", static_cast<double>(t.steps));
    const double us = link::duree_mouvement_us(t.steps, {val(text(c_.axe.VitesseY)),
                                                         static_cast<double>(t.top_us),
                                                         static_cast<double>(t.acceleration)});
    return reponse(run::limite_reponse_ms(us / 1000));
}

} // namespace grivo
