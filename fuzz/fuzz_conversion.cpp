// Feeds arbitrary bytes to the MIDI reader and converts the listing it wrote with the default
// settings, bridges on and off: nothing may crash or hang.
#include "score/conversion.h"
#include "score/midi_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace {

using namespace grivo::score;

// A plan is sorted and bounded; a failure leaves no plan and says why.
bool plan_is_sound(const ConversionResult& r) {
    if (r.status != PlanStatus::Ok) return r.punch_list.empty() && !r.message.empty();
    const auto& e = r.punch_list.entries();
    return e.size() <= kMaxEntries && std::is_sorted(e.begin(), e.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t pos = 0;
    const auto source = [&](char* buf, std::size_t n) {
        const std::size_t k = std::min(n, size - pos);
        if (k != 0) std::memcpy(buf, data + pos, k);
        pos += k;
        return k;
    };
    std::ostringstream listing;
    lecture_midi_stream(source, static_cast<long long>(size), "/fuzz/f.mid", listing);

    ConversionInput in;
    in.settings = default_conversion_settings();
    in.fichier_midi = "/fuzz/f.mid";
    for (const char* ponty : {"0", "1"}) {
        in.settings.PontY = ponty;
        std::istringstream text(listing.str());
        if (!plan_is_sound(conversion(in, text))) __builtin_trap();
    }
    return 0;
}
