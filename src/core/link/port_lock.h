#pragma once
// Opening a serial port: the lock files programs leave in the system's lock folder
// ("LCK..ttyACM0", as Qt Serial Port, minicom or the UUCP tools write them), and the texts of
// every way an open can fail, written here only.
//
// A lock file names the process that holds the port by its number, as text on its first line
// (padded with blanks or not). A lock whose process is gone (the program crashed, the machine
// was switched off) holds nothing: it is removed and the port opened. One whose process lives
// means the port is in use by another program.

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace grivo::link {

// The folders where lock files are looked for, in order (those of Qt Serial Port).
const std::vector<std::string>& dossiers_de_verrous();

// The lock file of `device` ("/dev/ttyACM0" -> "/var/lock/LCK..ttyACM0"; another path has its
// '/' made '_'): in the first of `folders` that is readable and either holds it or is writable;
// "" when none is.
std::string chemin_verrou(const std::string& device,
                          const std::vector<std::string>& folders = dossiers_de_verrous());

// The process number a lock file's text names (its first line, blanks around); nothing when
// that line holds no positive number.
std::optional<pid_t> pid_du_verrou(std::string_view text);

enum class Verrou {
    Aucun,  // no lock file, or one that names no process
    Perime, // its process is gone
    Tenu,   // a living process other than `self` holds the port
};
// The state of the lock file at `path`; the process `self` (this program) holds nothing.
Verrou etat_verrou(const std::string& path, pid_t self);

// Removes the lock file at `path` when it is stale; true when it was removed.
bool retirer_verrou_perime(const std::string& path, pid_t self);

// Why port n (`device`) did not open.
enum class EchecOuverture {
    Introuvable, // no such device
    AccesRefuse, // the user may not open it (not in the group dialout)
    Utilise,     // another program holds it
    Impossible,  // anything else
};
// The text of that failure: "Accès refusé au port /dev/ttyACM0 : ajouter l'utilisateur au
// groupe dialout (sudo adduser $USER dialout) puis se reconnecter", "Port COM7 utilisé par un
// autre programme" ...
std::string texte_echec_ouverture(EchecOuverture why, int n, const std::string& device);

} // namespace grivo::link
