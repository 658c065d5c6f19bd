/*
 * Finds the lock file of a serial device, decides from the process number in it whether the port
 * is held, and words the failures of an open. chemin_verrou gives the path, etat_verrou reads it
 * through pid_du_verrou and asks the system about the process, and retirer_verrou_perime deletes
 * only what etat_verrou finds stale.
 */
#include "link/port_lock.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace grivo::link {

const std::vector<std::string>& dossiers_de_verrous() {
    static const std::vector<std::string> folders = {
        "/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
        "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};
    return folders;
}

std::string chemin_verrou(const std::string& device, const std::vector<std::string>& folders) {
    std::string name = device.rfind("/dev/", 0) == 0 ? device.substr(5) : device;
    for (char& c : name)
        if (c == '/') c = '_';
    name = "/LCK.." + name;
    for (const std::string& folder : folders) {
        if (::access(folder.c_str(), R_OK) != 0) continue;
        const std::string path = folder + name;
        struct stat st {};
        // An existing lock counts even in a folder that cannot be written, since it may still show
        // the port as held.
        if (::stat(path.c_str(), &st) == 0 || ::access(folder.c_str(), W_OK) == 0) return path;
    }
    return {};
}

std::optional<pid_t> pid_du_verrou(std::string_view text) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    long long pid = 0;
    std::size_t digits = 0;
    // Ten digits at most keep the sum far from overflow; an eleventh stays in the rest and gets
    // the line refused there.
    while (digits < line.size() && digits < 10 && line[digits] >= '0' && line[digits] <= '9')
        pid = pid * 10 + (line[digits++] - '0');
    // Zero must not pass: kill would take it as a whole process group, not one process.
    if (digits == 0 || pid <= 0 || pid > 0x7fffffff) return std::nullopt;
    const std::string_view rest = line.substr(digits);
    // The number must end at a blank, a CR or the line's end: "  1234 name" gives 1234, "12ab"
    // nothing.
    if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t' && rest.front() != '\r')
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

Verrou etat_verrou(const std::string& path, pid_t self) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Verrou::Aucun;
    std::string text(256, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cuts the buffer to the bytes really read, as a lock is usually shorter than 256.
    text.resize(static_cast<std::size_t>(file.gcount()));
    const std::optional<pid_t> pid = pid_du_verrou(text);
    if (!pid) return Verrou::Aucun;
    if (*pid == self) return Verrou::Aucun;
    // Signal 0 sends nothing and only tests that the process exists. EPERM means it lives but
    // belongs to another user, so the lock is still held.
    const bool alive = ::kill(*pid, 0) == 0 || errno == EPERM;
    return alive ? Verrou::Tenu : Verrou::Perime;
}

bool retirer_verrou_perime(const std::string& path, pid_t self) {
    return etat_verrou(path, self) == Verrou::Perime && ::unlink(path.c_str()) == 0;
}

std::string texte_echec_ouverture(EchecOuverture why, int n, const std::string& device) {
    const std::string port = "port COM" + std::to_string(n);
    switch (why) {
    case EchecOuverture::Introuvable:
        return "Port COM" + std::to_string(n) + " introuvable (" + device + ")";
    case EchecOuverture::AccesRefuse:
        return "Accès refusé au port " + device +
               " : ajouter l'utilisateur au groupe dialout (sudo adduser $USER dialout) puis se "
               "reconnecter";
    case EchecOuverture::Utilise:
        return "Port COM" + std::to_string(n) + " utilisé par un autre programme";
    case EchecOuverture::Impossible:
        // Leaves the switch for the general text below, which also serves a value outside the
        // enumerators.
        break;
    }
    return "Ouverture du " + port + " impossible (" + device + ")";
}

} // namespace grivo::link
