#pragma once
// The start-up options of `grivo` that act on the window once it is shown, in this order:
//   --parametres FILE.set   the file loaded as a choice in File1 would, from its own folder;
//   --midi FILE.mid         the file opened as "Ouvrir Fichier Midi..." opens one, without the
//                           dialog;
//   --restituer FILE.sav    the context restored as "Restituer Contexte" does, without the
//                           dialog; --position-carton N answers its question when the context
//                           recorded an advance in flight (N: one of its two steps; without the
//                           answer, and nobody to ask, the restore is refused);
//   --ouvrir FILE.mid       (grivo FILE.mid) the file opened as --midi opens it, the last
//                           parameter file loaded first (kept in the preferences); without
//                           one, the service line asks for a parameter file and the file
//                           opens once one is loaded;
//   --regler-mode-rapide    "Outils › Réglage du mode rapide" once the parameter file is
//                           loaded (nothing else then): its lines on standard output, and with
//                           --quitter its status (0 written, 1 stopped or a fault, 2 no
//                           parameter file, no port, not our firmware);
//   --perforer              "Perforer" pressed once the file is converted (or restored);
//   --quitter               the exit sequence once the run ends or stops on a fault (or when
//                           --perforer finds nothing to punch), which ends this process alone
//                           with the status below; no box waits for an answer meanwhile.
// Paths keep the bytes of the command line (a name need not be valid UTF-8).

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace grivo {

class Form1;
class UnattendedDialogs;

// The exit status of a program left to itself (--quitter).
inline constexpr int kStatutTermine = 0; // "Perforation terminée" (the last book of a sequence)
inline constexpr int kStatutDefaut = 1;  // a fault stop (the context is saved) or a run given up
inline constexpr int kStatutRefus = 2;   // refused: a file or an option, the bounds, no machine
inline constexpr int kStatutRien = 3;    // nothing to punch (a plan without a hole, or bounds)

struct StartupOptions {
    std::string parametres;
    std::string midi;
    std::string ouvrir;
    std::string restituer;
    std::optional<std::string> position_carton; // --position-carton N
    bool regler_mode_rapide = false;
    bool perforer = false;
    bool quitter = false;
};

// Takes the options it knows out of `args`.
StartupOptions take_startup_options(std::vector<std::string>& args);

// Runs them on `window` once the event loop runs, in the order listed above. With --quitter the
// last step of the exit sequence ends this process with its status (the event loop's exit).
void apply_startup_options(Form1& window, const StartupOptions& options);

// The parameter file loaded last, kept in the window's preferences at each load for the next
// `grivo FILE.mid`; "" for none.
void garder_dernier_parametres(Form1& window);
std::string dernier_parametres(Form1& window);

// The dialogs of a window nobody watches (no display, or --quitter): what a box would say goes
// to standard output and to the journal, and the program goes on.
std::unique_ptr<UnattendedDialogs> dialogues_sans_personne(Form1& window);

// Every service message also written to standard output, one a line (a window without a
// display shows nothing).
void service_messages_to_stdout(Form1& window);
// `text` on standard output as one line (its line breaks as blanks), at once.
void print_line(const QString& text);

} // namespace grivo
