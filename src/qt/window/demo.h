#pragma once
// grivo --demo: the whole job without a machine. A grivo-sim started beside the program offers
// a serial port in a temporary folder (GRIVO_PORTS), the bundled example instrument (Demo.set)
// is loaded, which connects to it, and the bundled tune (Demo.mid) is converted and punched.
// Without a display the program leaves once the book is punched, with status 0 (1 when the
// run could not be made), ending only its own processes. The temporary folder is removed when
// the program leaves, unless it is to be kept (--garder).

#include "link/sim_process.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>

namespace grivo {

class Form1;

class Demo : public QObject {
    Q_OBJECT
public:
    // Port number written in Demo.set.
    static constexpr int kPort = 7;

    Demo();
    ~Demo() override;

    // The program folder of the demo: a new temporary folder holding copies of Demo.set,
    // Demo.mid, Grivo.htm and the pictures of the guide taken from `shippedDir` (the folder of
    // the shipped files).
    // Empty with `error` set when something is missing.
    QString prepareFolder(const QString& shippedDir, QString* error);

    // Starts grivo-sim (found beside the executable, else on PATH) on the ports folder, sets
    // GRIVO_PORTS and waits until COM<kPort> exists. The simulator ends with this program.
    bool startMachine(const QString& shippedDir, QString* error);
    // The folder where the simulator offers its port.
    QString portsFolder() const;

    // Loads Demo.set as a click in File1 would, then converts Demo.mid without the dialog and
    // presses "Perforer". With `leave`, the program leaves when the run ends.
    void run(Form1& window, bool leave);

    QString folder() const { return dir_.path(); }
    // The folder stays when the program leaves.
    void garder() { dir_.setAutoRemove(false); }
    // The simulator ended and the folder removed (unless kept), before the program ends.
    void nettoyer();

private:
    QTemporaryDir dir_;
    SimulatorProcess sim_;
};

} // namespace grivo
