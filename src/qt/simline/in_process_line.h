#pragma once
// A byte line served inside this program by the simulated machine (grivo_sim_core), in place
// of a serial port: what grivo-sim does on a pseudo-terminal, without the process and the pty.
//
// Frames are served as they are written, on the clock the line is given (the window's: real in
// the program, virtual in the tests) counted from the line's start; the end of a running
// command comes from a timer of that clock (durations from the uploaded parameters, scaled by
// the machine's `vitesse`, 0 = at once). Replies reach the host through the event loop, as bytes
// from a real port do, never inside write(). The line exists for one port number only; it
// keeps the frames received and the holes punched in memory, the same information as the
// journal and the book of grivo-sim.

#include "app/clock.h"
#include "link/byte_line.h"
#include "sim/line_service.h"

#include <string>
#include <vector>

namespace grivo {

class InProcessLine : public ByteLine, private sim::LineOutput {
    Q_OBJECT
public:
    struct JournalEntry {
        double ms;         // since the line was made
        std::string frame; // the bytes before the LF; empty for a lone LF
    };

    InProcessLine(sim::MachineSettings settings, int portNumber, Clock& clock = Clock::reel(),
                  QObject* parent = nullptr);

    QString devicePath(int n) const override;
    OpenResult open(int n) override; // Missing for any other number, and once the line dropped
    void close() override;
    bool isOpen() const override { return open_; }
    bool write(const QByteArray& bytes) override;
    void applyLineSettings() override {}
    void setDataTerminalReady(bool) override {}
    void setRequestToSend(bool) override {}

    // The device goes away, like an unplugged board: an open line is lost, writes fail, and
    // the port number names nothing any more. The machine's own scripted drop does the same.
    void dropLine();
    bool dropped() const { return dropped_; }
    // The device is plugged in again after a drop: its port number names it again, and the
    // controller restarts (without its parameters until the host sends them).
    void rebranche();

    int portNumber() const { return portNumber_; }
    const std::vector<JournalEntry>& journal() const { return journal_; }
    const std::vector<sim::Hole>& book() const { return book_; }
    const sim::Machine& machine() const { return service_.machine(); }
    sim::Machine& machine() { return service_.machine(); }

private:
    void frame_received(double ms, std::string_view frame) override;
    void hole_punched(const sim::Hole& hole) override { book_.push_back(hole); }
    void send(std::string_view bytes) override;
    void eeprom_written(const sim::EepromImage&) override {} // the image stays in the machine

    double nowMs() const;
    void serveDue();
    void armDeadline();
    void deliverPending();

    int portNumber_;
    bool open_ = false;
    bool dropped_ = false;
    bool deliveryPosted_ = false;
    QByteArray pending_; // replies not yet handed to the host
    std::vector<JournalEntry> journal_;
    std::vector<sim::Hole> book_;
    Clock& clock_;
    double start_;
    ClockTimer deadline_;
    sim::LineService service_;
};

} // namespace grivo
