/*
 * Switches a timed sensor poll on and off and paints its answers. The button flips
 * AffichageDetecteurs together with the timer and the two frames, then announces the new state.
 * Each tick sends a request, waits for its value and passes a complete one to affichage(), which
 * maps character positions to indicators. polling_ keeps a tick that fires during that wait from
 * starting a second exchange.
 */
#include "manual/detector_display.h"

#include "app/clock.h"
#include "app/indicator.h"
#include "app/wait.h"
#include "link/controller_probe.h"
#include "link/machine_link.h"
#include "manual/manual_panels.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>

namespace grivo {

namespace {
constexpr double kAfterSwitchMs = 200;

QColor couleur_capteur(QChar c) {
    return c == QLatin1Char('O') ? QColor(255, 0, 0) : QColor(255, 255, 255);
}
} // namespace

DetectorDisplay::DetectorDisplay(DetectorPanel& Detecteur, QWidget& calibration, QWidget& axes,
                                 ClockTimer& Timer1, MachineLink& link, QObject* parent)
    : QObject(parent), detecteur_(Detecteur), calibration_(calibration), axes_(axes),
      Timer1_(Timer1), link_(link) {
    connect(Detecteur.visu_detecteurs, &QPushButton::clicked, this,
            [this] { visu_detecteurs_Click(); });
    connect(&Timer1, &ClockTimer::timeout, this, [this] { Timer1_Timer(); });
}

void DetectorDisplay::visu_detecteurs_Click() {
    detecteur_.visu_detecteurs->setEnabled(false);
    if (AffichageDetecteurs) {
        calibration_.setEnabled(true);
        axes_.setEnabled(true);
        Timer1_.stop();
        AffichageDetecteurs = false;
        for (Indicator* i :
             {detecteur_.Poin_B, detecteur_.Poin_H, detecteur_.Det_L[4], detecteur_.Det_T[3]})
            i->clearColor();
    } else {
        calibration_.setEnabled(false);
        axes_.setEnabled(false);
        Timer1_.start();
        AffichageDetecteurs = true;
    }
    emit affichageChange(AffichageDetecteurs);
    detecteur_.visu_detecteurs->setEnabled(true);
    QCoreApplication::processEvents();
    attente_ms(kAfterSwitchMs);
}

void DetectorDisplay::Timer1_Timer() {
    // The single value of the link serves one exchange at a time.
    if (polling_) return;
    polling_ = true;
    link_.envoi_trame("VD");
    const QString value = link_.lecture_valeur(kReadinessReplyMs); // a silent one: no value
    // Released before painting and before events are processed, since the value is already held
    // locally and a tick delivered there may begin its own exchange.
    polling_ = false;
    // A line closed or lost gives no value: the indicators stay as they are.
    if (value.size() == 5) affichage(value);
    QCoreApplication::processEvents();
}

// The string needs at least four characters, as the positions are not checked here. With Check1
// off, "OFOFF" turns Poin_B and Det_L[4] red and the other two white; with it on, only positions 1
// and 2 are shown. The fifth character is not used.
void DetectorDisplay::affichage(const QString& v) {
    detecteur_.Poin_H->setColor(couleur_capteur(v[1]));
    detecteur_.Det_L[4]->setColor(couleur_capteur(v[2]));
    if (!detecteur_.Check1->isChecked()) {
        detecteur_.Poin_B->setColor(couleur_capteur(v[0]));
        detecteur_.Det_T[3]->setColor(couleur_capteur(v[3]));
    } else {
        detecteur_.Poin_B->clearColor();
        detecteur_.Det_T[3]->clearColor();
    }
}

} // namespace grivo
