#pragma once
// The calibrations of the page "Moteurs et poinçon": "Cal. X" and "Cal. Y" run a motor back
// and forth (X) or forward (Y) while its step duration gets 50 µs shorter each pass, until
// "Arrêt calibration"; "Cal. Z" punches while the command pulse gets 5 longer each pass, until
// the punch has failed once and then worked three times, or until "Arrêt calibration". Each new
// value is written into its box, whose change sends it to the controller; it stays there.
//
// A box that is not a whole number, a value past the sweep's bound (a step duration at or
// below 0, a punch stroke that would outlast the run's watchdog) or a machine that is gone
// stops the calibration with a message in the fault line.

#include <QObject>
#include <cstdint>

namespace grivo {

class AxesPanel;
class AxisPrimitives;
class CalibrationPanel;
class DetectorPanel;
class MachineLink;
class MessageLines;
class RunProgress;
class RunStateKeeper;
class YSettingsPanel;
struct SharedValues;

class Calibration : public QObject {
    Q_OBJECT
public:
    struct Controls {
        CalibrationPanel& Calibration_axes; // the four buttons and the status box
        AxesPanel& axe;                     // manual commands, VitesseX, VitesseY, TempoZ, MaxZ
        DetectorPanel& Detecteur;           // visu_detecteurs, disabled while one runs
        YSettingsPanel& Frame4;             // NbpasY
    };

    // Connects the four buttons.
    Calibration(AxisPrimitives& axes, RunStateKeeper& etat, MachineLink& link, SharedValues& v,
                const Controls& c, MessageLines& messages, RunProgress& progress,
                QObject* parent = nullptr);

    void Stop_cal_Click();
    void CalibrerX_Click();
    void CalibrerY_Click();
    void CalibrerZ_Click();
    // "Arrêt calibration" was clicked (or the calibration ended): the next pass does not come.
    bool arretDemande() const { return arret_; }

private:
    enum class Which { X, Y, Z };
    // The buttons and flags of a calibration that starts or ends.
    void debut(Which w);
    void fin(Which w);
    // One pass may go on: not stopped, the machine still there; a message when it is gone.
    bool encore();
    // Stops the calibration at the end of this pass with `why` in the fault line.
    void arret(const QString& why);

    AxisPrimitives& axes_;
    RunStateKeeper& etat_;
    MachineLink& link_;
    SharedValues& v_;
    Controls c_;
    MessageLines& messages_;
    RunProgress& progress_;
    // The calibration of Z: a failed cycle seen, the good cycles after it, the stop asked for.
    bool erreurVue_ = false;
    std::int16_t cyclesApresErreur_ = 0;
    bool arret_ = false;
};

} // namespace grivo
