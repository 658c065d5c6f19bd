#pragma once
// The main window in a temporary program folder beside the simulated board grivo-avr (the
// compiled firmware), whose ports folder is GRIVO_PORTS: WindowWithSim's counterpart, so that a
// scenario written for grivo-sim runs against the firmware too.

#include "avr_board_process.h"
#include "link_exchange.h"
#include "window_with_sim.h" // the window beside a controller, the parameter-set helpers

namespace grivo::test {

// The board runs in real time and takes no time scale.
template <> inline QStringList instant_options<AvrBoardProcess>() {
    return {};
}

// The board with a bootloader, as a real Uno (optiboot) or Nano (ATmegaBOOT) has it: every
// reset, the one when the port opens included, starts there.
inline constexpr char kOptiboot[] = "optiboot";
inline constexpr char kAtmegaboot[] = "atmegaboot";
template <const char* Bootloader> class BoardWithBootloader : public AvrBoardProcess {
public:
    bool start(const QStringList& options, int port = 1) {
        return AvrBoardProcess::start(QStringList{"--amorce", Bootloader} + options, port);
    }
};
using UnoBoard = BoardWithBootloader<kOptiboot>;
using NanoBoard = BoardWithBootloader<kAtmegaboot>;
template <> inline QStringList instant_options<UnoBoard>() {
    return {};
}
template <> inline QStringList instant_options<NanoBoard>() {
    return {};
}

class WindowWithBoard : public WindowWith<AvrBoardProcess> {
public:
    AvrBoardProcess& board = sim;

    // Writes `values` as the parameter file `name` in the program folder and clicks it in the
    // list, as the operator does: the window connects on its port and uploads.
    bool loadSet(const SetValues& values, const QString& name = QStringLiteral("orgue.set")) {
        return write_file(programFolder.filePath(name), set_file_bytes(values)) &&
               click_file(*f, name);
    }
};

// One step pulse train of the board's log: "<axis> <signed steps> <period µs> <high µs> <mode>
// <median period µs> <median high µs>" (averages, then medians: one edge late behind an
// interrupt moves the averages of a short train, not its medians).
struct PulseTrain {
    QString axis;
    int steps = 0;
    double period_us = 0;
    double high_us = 0;
    QString mode;
    double median_period_us = 0;
    double median_high_us = 0;
};

inline PulseTrain pulse_train(const QString& line) {
    const QStringList f = line.split(QLatin1Char(' '));
    PulseTrain t;
    if (f.size() != 7) return t;
    t.axis = f[0];
    t.steps = f[1].toInt();
    t.period_us = f[2].toDouble();
    t.high_us = f[3].toDouble();
    t.mode = f[4];
    t.median_period_us = f[5].toDouble();
    t.median_high_us = f[6].toDouble();
    return t;
}

} // namespace grivo::test
