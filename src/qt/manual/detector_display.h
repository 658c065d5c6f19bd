#pragma once
// The live display of the machine's sensors on the page "Moteurs et poinçon": the button
// visu_detecteurs switches a 100 ms poll (Timer1) on and off; each poll asks the controller for
// the sensors ("VDxxxxx" and one value exchange) and colours the indicators Poin_B, Poin_H,
// Det_L(4) and Det_T(3): red for a sensor reported "O" (uncovered), white otherwise, the
// button-face colour when the display is off or the sensor not used (two-sensor mode Check1).
// While the display runs, the frames "Calibration" and "Paramètres des 3 axes" are disabled.
// One poll at a time: a tick that comes while a poll waits for its value is skipped.

#include <QObject>
#include <QString>

class QWidget;

namespace grivo {

class ClockTimer;
class DetectorPanel;
class MachineLink;

class DetectorDisplay : public QObject {
    Q_OBJECT
public:
    // `calibration` and `axes` are the two frames the display disables while it runs.
    DetectorDisplay(DetectorPanel& Detecteur, QWidget& calibration, QWidget& axes,
                    ClockTimer& Timer1, MachineLink& link, QObject* parent = nullptr);

    void visu_detecteurs_Click();
    void Timer1_Timer();
    // The colours of a sensor value (five characters), for the four indicators.
    void affichage(const QString& capteurs);

    bool AffichageDetecteurs = false; // the display runs
    bool pollEnCours() const { return polling_; }

signals:
    // The display starts or stops (the manual commands follow it).
    void affichageChange(bool on);

private:
    DetectorPanel& detecteur_;
    QWidget& calibration_;
    QWidget& axes_;
    ClockTimer& Timer1_;
    MachineLink& link_;
    bool polling_ = false;
};

} // namespace grivo
