/*
 * Keeps the unfinished frame and the discard state between calls, so a frame may arrive in pieces.
 */
#include "frame_splitter.h"

namespace grivo::sim {

std::vector<std::string> FrameSplitter::feed(std::string_view bytes) {
    std::vector<std::string> frames;
    for (const char b : bytes) {
        if (b == '\n') {
            if (!discarding_) frames.push_back(std::move(partial_));
            partial_.clear();
            discarding_ = false;
        } else if (!discarding_) {
            partial_ += b;
            // A frame of 64 bytes passes; the 65th byte drops it.
            if (partial_.size() > frame_limit) {
                partial_.clear();
                discarding_ = true;
            }
        }
    }
    return frames;
}

} // namespace grivo::sim
