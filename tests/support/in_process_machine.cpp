/*
 * Builds a link whose far end is a simulated machine in the same process, and turns what that
 * machine recorded into Qt lists for checks.
 */
#include "in_process_machine.h"

#include "sim/sim_files.h"

#include <memory>

namespace grivo::test {

sim::MachineSettings instant_machine(sim::FaultScript faults) {
    sim::MachineSettings s;
    s.vitesse = 0;
    s.faults = faults;
    return s;
}

namespace {
// The link takes ownership of the line, so `raw` keeps the address through which the journal and
// the book are read.
std::unique_ptr<InProcessLine> make_line(sim::MachineSettings settings, int port,
                                         InProcessLine*& raw) {
    auto line = std::make_unique<InProcessLine>(std::move(settings), port);
    raw = line.get();
    return line;
}
} // namespace

// line_ is declared before link_, so its nullptr is set first and make_line fills it while link_
// is built; the reverse order would wipe the address.
InProcessMachine::InProcessMachine(sim::MachineSettings settings, int port)
    : line_(nullptr), link_(make_line(std::move(settings), port, line_)) {
    link_.setPortNumber(port);
}

bool InProcessMachine::open() {
    return link_.open();
}

QStringList InProcessMachine::frames() const {
    QStringList out;
    for (const InProcessLine::JournalEntry& e : line_->journal())
        out << QString::fromLatin1(sim::journal_frame_text(e.frame));
    return out;
}

QList<double> InProcessMachine::frameTimes() const {
    QList<double> out;
    for (const InProcessLine::JournalEntry& e : line_->journal())
        out << e.ms;
    return out;
}

QStringList InProcessMachine::holes() const {
    QStringList out;
    for (const sim::Hole& h : line_->book())
        out << QString::fromStdString(sim::book_line(h));
    return out;
}

} // namespace grivo::test
