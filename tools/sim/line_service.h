#pragma once
// The controller's side of one line, whatever carries the bytes (a pseudo-terminal, or an
// in-process line inside the host): bytes from the host are cut into frames, each frame is
// logged and handed to the machine, and what the machine gives back (replies, holes, EEPROM
// writes) goes to the output, hole before the reply that reports it.

#include "frame_splitter.h"
#include "machine.h"

#include <optional>
#include <string_view>

namespace grivo::sim {

// Where a served line sends what it gives out.
class LineOutput {
public:
    virtual ~LineOutput() = default;
    // A frame received at `ms` (the bytes before its LF; empty for a lone LF), before it is
    // served.
    virtual void frame_received(double ms, std::string_view frame) = 0;
    virtual void hole_punched(const Hole& hole) = 0;
    virtual void send(std::string_view bytes) = 0;
    virtual void eeprom_written(const EepromImage& image) = 0;
};

class LineService {
public:
    LineService(MachineSettings settings, LineOutput& output);

    // Bytes from the host at `now_ms`. Nothing is served after the scripted line drop.
    void receive(std::string_view bytes, double now_ms);
    // Ends the commands whose time is over at `now_ms` and gives out their results.
    void advance(double now_ms);
    // When the running command ends; nothing when idle or waiting for the host.
    std::optional<double> next_deadline() const { return machine_.next_deadline(); }
    bool line_dropped() const { return machine_.line_dropped(); }
    // The line is plugged in again: the controller restarts (Machine::redemarre).
    void redemarre() { machine_.redemarre(); }

    const Machine& machine() const { return machine_; }
    Machine& machine() { return machine_; }

private:
    void deliver();

    Machine machine_;
    FrameSplitter splitter_;
    LineOutput& output_;
};

} // namespace grivo::sim
