#pragma once
// The start-up options of `grivo` that act on the window once it is shown, in this order:
//   --parametres FILE.set   the file loaded as a choice in File1 would, from its own folder;
//   --midi FILE.mid         the file opened as "Ouvrir Fichier Midi..." opens one, without the
//                           dialog;
//   --restituer FILE.sav    the context restored as "Restituer Contexte" does, without the
//                           dialog;
//   --perforer              "Perforer" pressed once the file is converted (or restored);
//   --quitter               the exit sequence once the run ends or stops on a fault (or when
//                           --perforer finds nothing to punch).
// Paths keep the bytes of the command line (a name need not be valid UTF-8).

#include <string>
#include <vector>

namespace grivo {

class Form1;

struct StartupOptions {
    std::string parametres;
    std::string midi;
    std::string restituer;
    bool perforer = false;
    bool quitter = false;
};

// Takes the options it knows out of `args`.
StartupOptions take_startup_options(std::vector<std::string>& args);

// Runs them on `window` once the event loop runs, in the order listed above.
void apply_startup_options(Form1& window, const StartupOptions& options);

// Every service message also written to standard output, one a line (a window without a
// display shows nothing).
void service_messages_to_stdout(Form1& window);

} // namespace grivo
