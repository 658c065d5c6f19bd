#pragma once
// A MachineLink on the simulated machine served in this process (InProcessLine): the frames
// the machine received and the holes it punched are read back as with SimProcess, without a
// process or a pseudo-terminal. Faults are scripted in the machine's settings.

#include "link/machine_link.h"
#include "simline/in_process_line.h"

#include <QList>
#include <QStringList>

namespace grivo::test {

// Instant answers (vitesse 0) with the given faults.
sim::MachineSettings instant_machine(sim::FaultScript faults = {});

class InProcessMachine {
public:
    // The machine offers port `port` only; the link is made closed, set to that number.
    explicit InProcessMachine(sim::MachineSettings settings = instant_machine(), int port = 1);

    MachineLink& link() { return link_; }
    InProcessLine& line() { return *line_; }
    const sim::Machine& machine() const { return line_->machine(); }

    // Opens the link on the machine's port; false (see link().lastError()) when it did not.
    bool open();
    // The device goes away: the open line is lost.
    void dropLine() { line_->dropLine(); }

    // The frames received in arrival order ("LF" for a lone LF).
    QStringList frames() const;
    // Their arrival times, in milliseconds since the machine was made.
    QList<double> frameTimes() const;
    // The holes of the book, one "X Y" text each.
    QStringList holes() const;

private:
    InProcessLine* line_; // owned by link_
    MachineLink link_;
};

} // namespace grivo::test
