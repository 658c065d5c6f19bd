#pragma once
// Cuts the bytes received from the host into frames: the bytes before each LF. A frame that
// grows past `frame_limit` bytes without its LF is dropped whole, up to and with its LF.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace grivo::sim {

inline constexpr std::size_t frame_limit = 64;

class FrameSplitter {
public:
    // The frames completed by `bytes`, in order (an empty one for a lone LF).
    std::vector<std::string> feed(std::string_view bytes);

private:
    std::string partial_;
    bool discarding_ = false;
};

} // namespace grivo::sim
