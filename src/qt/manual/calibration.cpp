/*
 * Repeats test passes on one motor or on the punch and changes a timing value after each pass,
 * until the member arret_ goes up. Each button handler holds its own loop on the GUI thread: it
 * takes the axes with debut(), asks encore() before every pass, and gives the axes back with
 * fin(). A pass acts with the value now in the box, then writes the next one there, so the boxes
 * carry the state of the sweep. Events are pumped inside the loop, and the stop click, running
 * nested in it, only raises the flag that the next encore() reads.
 */
#include "manual/calibration.h"

#include "app/message_lines.h"
#include "app/numbers.h"
#include "app/run_progress.h"
#include "app/shared_values.h"
#include "app/wait.h"
#include "config/axis_settings_panels.h"
#include "link/machine_link.h"
#include "manual/calibration_sweep.h"
#include "manual/manual_panels.h"
#include "run/axes_panel.h"
#include "run/axis_codes.h"
#include "run/axis_primitives.h"
#include "run/run_state_keeper.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

namespace grivo {

namespace {
constexpr double kAvantCoupZMs = 500;

std::string text_of(const QLineEdit* e) {
    return e->text().toStdString();
}
} // namespace

// The Controls struct is copied but holds references, like the other members, so panels, link and
// keepers must outlive this object.
Calibration::Calibration(AxisPrimitives& axes, RunStateKeeper& etat, MachineLink& link,
                         SharedValues& v, const Controls& c, MessageLines& messages,
                         RunProgress& progress, QObject* parent)
    : QObject(parent), axes_(axes), etat_(etat), link_(link), v_(v), c_(c), messages_(messages),
      progress_(progress) {
    CalibrationPanel& p = c.Calibration_axes;
    connect(p.Stop_cal, &QPushButton::clicked, this, [this] { Stop_cal_Click(); });
    connect(p.CalibrerX, &QPushButton::clicked, this, [this] { CalibrerX_Click(); });
    connect(p.CalibrerY, &QPushButton::clicked, this, [this] { CalibrerY_Click(); });
    connect(p.CalibrerZ, &QPushButton::clicked, this, [this] { CalibrerZ_Click(); });
}

void Calibration::Stop_cal_Click() {
    link_.fin_commande();
    // The pass in progress still finishes and writes its next value into the box; only then does
    // encore() end the loop.
    arret_ = true;
}

void Calibration::debut(Which w) {
    CalibrationPanel& p = c_.Calibration_axes;
    etat_.axesPris();
    p.CalibrerX->setEnabled(w == Which::X);
    p.CalibrerY->setEnabled(w == Which::Y);
    p.CalibrerZ->setEnabled(w == Which::Z);
    c_.Detecteur.visu_detecteurs->setEnabled(false);
    axes_.operationManuelle(true);
    emit progress_.manualOperation(true);
}

// The axis is not needed here: the three buttons and the sensor button come back whichever
// calibration ran.
void Calibration::fin(Which) {
    CalibrationPanel& p = c_.Calibration_axes;
    etat_.axesLibres();
    for (QPushButton* b : {p.CalibrerX, p.CalibrerY, p.CalibrerZ, c_.Detecteur.visu_detecteurs})
        b->setEnabled(true);
    axes_.operationManuelle(false);
    emit progress_.manualOperation(false);
}

void Calibration::arret(const QString& why) {
    messages_.fault(why);
    arret_ = true;
}

bool Calibration::encore() {
    // The flag is tested before the link, so a calibration that was already stopped does not also
    // report a lost machine.
    if (arret_) return false;
    if (link_.isOpen()) return true;
    // The primitives give up at once on a machine that is gone: the loop would only spin.
    arret(QStringLiteral("Calibration arrêtée : liaison perdue avec la machine"));
    return false;
}

void Calibration::CalibrerX_Click() {
    debut(Which::X);
    c_.Calibration_axes.Calibration->setText("Calibration moteur X en cours");
    // The previous calibration left the flag raised; without this reset the loop would end before
    // its first move.
    arret_ = false;
    bool sens = true;
    link_.debut_commande();
    while (encore()) {
        axes_.deplacement_X(c_.axe.nb_PasX->text(), sens);
        sens = !sens;
        // The value is read back from the box on each pass, so the motor has already run at it.
        // Going down by 50, a pass at 1000 leaves 950 for the next one; stopped during that pass,
        // the box keeps 950 although no move used it. A refused value is not written, and the box
        // keeps the last one tried.
        const manual::SweepValue next =
            manual::duree_suivante(text_of(c_.axe.VitesseX), "Vitesse X");
        if (next.ok)
            c_.axe.VitesseX->setText(QString::number(next.value));
        else
            arret(QString::fromStdString(next.message));
        QCoreApplication::processEvents();
    }
    c_.Calibration_axes.Calibration->setText("Fin calibration moteur X");
    fin(Which::X);
}

void Calibration::CalibrerY_Click() {
    debut(Which::Y);
    c_.Calibration_axes.Calibration->setText("Calibration moteur Y en cours");
    arret_ = false;
    link_.debut_commande();
    // Each pass moves nb_PasY motor steps (NbpasY taken as 1).
    while (encore()) {
        axes_.deplacement_Y_a_la_main(c_.axe.nb_PasY->text(), QStringLiteral("1"));
        const manual::SweepValue next =
            manual::duree_suivante(text_of(c_.axe.VitesseY), "Vitesse Y");
        if (next.ok)
            c_.axe.VitesseY->setText(QString::number(next.value));
        else
            arret(QString::fromStdString(next.message));
        QCoreApplication::processEvents();
    }
    c_.Calibration_axes.Calibration->setText("Fin calibration moteur Y");
    fin(Which::Y);
}

void Calibration::CalibrerZ_Click() {
    debut(Which::Z);
    // The fixed cycle uses the pulse duration; the box's own reaction enables TempoZ.
    c_.axe.Check2->setChecked(false);
    link_.debut_commande();
    arret_ = false;
    erreurVue_ = false;
    cyclesApresErreur_ = 0;
    while (encore()) {
        // The pause comes before the fault line is cleared, so a message from the previous punch
        // stays readable for at least this half second.
        attente_ms(kAvantCoupZMs);
        messages_.fault(QString());
        c_.Calibration_axes.Calibration->setText("Calibration durée impulsion de commande");
        const Coup coup = axes_.cycle_poincon(true);
        // The success rule works on the members themselves: nothing else in the loop counts the
        // good cycles or stops on them. Failure, good, good, good ends the calibration after the
        // fourth of these passes, while good cycles before any failure do not count.
        if (coup.reussi) run::cycle_reussi({erreurVue_, cyclesApresErreur_, arret_});
        if (coup.erreur) erreurVue_ = true;
        // This also runs on the pass that ended the calibration, so TempoZ finishes one increment
        // above the last pulse punched, unless the new value is refused.
        const manual::SweepValue next = manual::impulsion_suivante(text_of(c_.axe.TempoZ));
        if (next.ok) {
            c_.axe.TempoZ->setText(QString::number(next.value));
            // MaxZ is derived from the pulse and must change with it, otherwise the next punch
            // would pair a new pulse with an old delay.
            c_.axe.MaxZ->setText(QString::number(manual::delai_pour_impulsion(next.value)));
        } else {
            arret(QString::fromStdString(next.message));
        }
        QCoreApplication::processEvents();
    }
    // MaxZ is worked out once more from what TempoZ finally holds; a text that is not a whole
    // number leaves MaxZ as it was.
    long long tempo = 0;
    if (strict_integer(text_of(c_.axe.TempoZ), tempo))
        c_.axe.MaxZ->setText(QString::number(manual::delai_pour_impulsion(tempo)));
    arret_ = true;
    c_.Calibration_axes.Calibration->setText("Fin calibration Z. Penser à sauvegarder!");
    link_.fin_commande();
    fin(Which::Z);
}

} // namespace grivo
