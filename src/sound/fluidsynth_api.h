#pragma once
// The functions of FluidSynth the synthesiser and the player call, found in the library once it
// is opened (dlopen). Inside grivo_sound only.

#include <fluidsynth.h> // declarations only: the library itself is opened by dlopen

#include <string>

namespace grivo::sound::detail {

struct Api {
    decltype(&::new_fluid_settings) new_settings = nullptr;
    decltype(&::delete_fluid_settings) delete_settings = nullptr;
    decltype(&::fluid_settings_setnum) setnum = nullptr;
    decltype(&::fluid_settings_setint) setint = nullptr;
    decltype(&::fluid_settings_setstr) setstr = nullptr;
    decltype(&::new_fluid_synth) new_synth = nullptr;
    decltype(&::delete_fluid_synth) delete_synth = nullptr;
    decltype(&::fluid_synth_sfload) sfload = nullptr;
    decltype(&::fluid_synth_program_change) program_change = nullptr;
    decltype(&::fluid_synth_noteon) noteon = nullptr;
    decltype(&::fluid_synth_noteoff) noteoff = nullptr;
    decltype(&::fluid_synth_all_sounds_off) all_sounds_off = nullptr;
    decltype(&::fluid_synth_write_float) write_float = nullptr;
    decltype(&::fluid_set_log_function) set_log_function = nullptr;
    decltype(&::new_fluid_audio_driver2) new_audio_driver2 = nullptr;
    decltype(&::delete_fluid_audio_driver) delete_audio_driver = nullptr;
};

// FluidSynth, opened once for the whole program, its log kept (see Synthesizer::messages);
// nullptr with why (French) when it cannot be. The ALSA library FluidSynth uses reports its
// errors into that log too, never on standard error.
const Api* fluidsynth(std::string& why);

// A line for the kept log.
void keep_line(const std::string& line);

} // namespace grivo::sound::detail
