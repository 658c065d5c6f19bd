#pragma once
// "Outils › Réglage du mode rapide": with our firmware, the sweep of manual/fast_mode_tuning.h
// run on the machine, X then Y, and the fast mode's ramps it finds (below the limits, by the
// side file's margins) written into the instrument's side file.
//
// X trials are moves of the machine's width, back and forth, each followed by the disk's
// check (its "D"); an origin search after each loss. Y trials are trains of book steps,
// without cardboard (asked first), checked by the disk on the Y motor, watched meanwhile
// ("QW"): a board whose version answer has no Y disk keeps Y at its start speed. A loss is what
// the sweep looks for: it is no fault, counted nowhere. "Arrêt calibration" stops the sweep at
// the end of the trial in progress; a fault of the machine (no reply, "B", the line lost, an
// origin not found) stops it at once. The manual commands and the calibrations wait meanwhile.

#include "manual/fast_mode_tuning.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;

namespace grivo {

class AxesPanel;
class AxisPrimitives;
class CalibrationPanel;
class DetectorPanel;
class Dialogs;
class FastModeControl;
class MachineLink;
class MessageLines;
class ParameterFile;
class RunProgress;
class RunStateKeeper;
class XSettingsPanel;
class YSettingsPanel;

// How a tuning ended, the exit status of `grivo --regler-mode-rapide --quitter`.
inline constexpr int kReglageEcrit = 0;  // limits found and written
inline constexpr int kReglageArrete = 1; // stopped, refused by the operator, or a fault
inline constexpr int kReglageRefuse = 2; // no parameter file, no port, not our firmware

class FastModeTuner : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QAction& Reglage_mode_rapide; // the menu entry
        CalibrationPanel& Calibration_axes;
        AxesPanel& axe; // VitesseX, VitesseY, the manual commands
        DetectorPanel& Detecteur;
        XSettingsPanel& Frame7; // Demipas
        YSettingsPanel& Frame4; // NbpasY
    };
    struct Services {
        AxisPrimitives& axes;
        RunStateKeeper& etat;
        ParameterFile& parametres;
        FastModeControl& modeRapide;
        MessageLines& messages;
        RunProgress& progress;
        Dialogs& dialogs;
    };

    FastModeTuner(MachineLink& link, const Controls& c, const Services& s,
                  QObject* parent = nullptr);

    // The whole tuning; its status above. The result's lines (one an axis) go to `sortie`
    // when given (the command line), else to a message box; to the status box either way.
    int regler(const std::function<void(const QString&)>& sortie = {});
    bool enCours() const { return enCours_; }

private:
    enum class Essai { Propre, Perte, Defaut };
    int refus(const QString& why);
    void debut();
    void fin();
    Essai essai_x(const manual::Trial& t, bool plus);
    Essai essai_y(const manual::Trial& t);
    // The reply of a motion frame just sent, within `limiteMs`: clean, a loss (its value
    // taken), or a fault (told, the sweep stops).
    Essai reponse(double limiteMs);
    bool origine();
    void defaut(const QString& why);

    MachineLink& link_;
    Controls c_;
    Services s_;
    bool arret_ = false;
    bool enCours_ = false;
    bool defaut_ = false;
};

} // namespace grivo
