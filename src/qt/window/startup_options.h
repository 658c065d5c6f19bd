#pragma once
// The start-up options of `grivo` that act on the window once it is shown:
//   --parametres FILE.set   the file loaded as a choice in File1 would, from its own folder.
// Paths keep the bytes of the command line (a name need not be valid UTF-8).

#include <string>
#include <vector>

namespace grivo {

class Form1;

struct StartupOptions {
    std::string parametres;
};

// Takes the options it knows out of `args`.
StartupOptions take_startup_options(std::vector<std::string>& args);

// Runs them on `window` once the event loop runs, in the order listed above.
void apply_startup_options(Form1& window, const StartupOptions& options);

} // namespace grivo
