/*
 * Feeds received bytes to the machine frame by frame and hands its holes, replies and memory
 * changes to the output, until the line drops.
 */
#include "line_service.h"

#include <string>
#include <utility>

namespace grivo::sim {

LineService::LineService(MachineSettings settings, LineOutput& output)
    : machine_(std::move(settings)), output_(output) {}

void LineService::receive(std::string_view bytes, double now_ms) {
    if (machine_.line_dropped()) return;
    for (const std::string& frame : splitter_.feed(bytes)) {
        output_.frame_received(now_ms, frame);
        machine_.receive(frame, now_ms);
        // A frame can itself drop the line; the frames after it are then ignored and its output is
        // not delivered.
        if (machine_.line_dropped()) return;
        deliver();
    }
}

void LineService::advance(double now_ms) {
    if (machine_.line_dropped()) return;
    machine_.advance(now_ms);
    deliver();
}

void LineService::deliver() {
    // Holes are reported before the reply bytes are sent.
    for (const Hole& hole : machine_.take_holes())
        output_.hole_punched(hole);
    const std::string bytes = machine_.take_output();
    if (!bytes.empty()) output_.send(bytes);
    if (machine_.take_eeprom_written()) output_.eeprom_written(machine_.eeprom());
}

} // namespace grivo::sim
