// Feeds arbitrary bytes to the MIDI reader and converts the listing it wrote with the default
// settings, bridges on and off: nothing may crash or hang.
#include "byte_source.h"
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
    const auto source = byte_source(data, size);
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
