#include "board_options.h"

#include "app/numbers.h"
#include "command_line.h"

#include <set>
#include <string_view>

namespace grivo::avr {

namespace {

const char* const bootloader_folder = "/usr/share/arduino/hardware/arduino/avr/bootloaders/";

bool read_count(const std::string& text, long long min, long long max, long long& out) {
    return strict_integer(text, out) && out >= min && out <= max;
}

// "K:V" with K from 1 and V a step count up to 99999.
bool read_pair(const std::string& text, int& k, int& v) {
    const std::size_t colon = text.find(':');
    long long a = 0, b = 0;
    if (colon == std::string::npos || !read_count(text.substr(0, colon), 1, 1'000'000'000, a) ||
        !read_count(text.substr(colon + 1), 0, 99999, b))
        return false;
    k = static_cast<int>(a);
    v = static_cast<int>(b);
    return true;
}

bool apply(std::string_view name, const std::string& value, BoardOptions& o, std::string& why) {
    long long n = 0;
    ModelFaults& f = o.faults;
    if (name == "--dossier")
        o.dossier = value;
    else if (name == "--port") {
        if (!read_count(value, 0, 1'000'000, n)) return false;
        o.port = static_cast<int>(n);
    } else if (name == "--journal")
        o.journal = value;
    else if (name == "--livre")
        o.livre = value;
    else if (name == "--impulsions")
        o.impulsions = value;
    else if (name == "--eeprom")
        o.eeprom = value;
    else if (name == "--firmware")
        o.firmware = value;
    else if (name == "--amorce")
        o.amorce = value;
    else if (name == "--flash")
        o.flash = value;
    else if (name == "--perte" || name == "--glissement") {
        const bool loss = name == "--perte";
        if (read_pair(value, loss ? f.perte_k : f.glissement_k, loss ? f.perte_v : f.glissement_v))
            return true;
        why = "K:V attendu, K à partir de 1, V de 0 à 99999";
        return false;
    } else if (name == "--poincon-bloque") {
        if (!read_count(value, 1, 1'000'000'000, n)) return false;
        f.poincon_bloque = static_cast<int>(n);
    }
    return true;
}

const std::set<std::string_view> valued_options = {
    "--dossier",  "--port",   "--journal", "--livre", "--impulsions", "--eeprom",
    "--firmware", "--amorce", "--flash",   "--perte", "--glissement", "--poincon-bloque"};

} // namespace

std::string bootloader_path(const std::string& name) {
    if (name == "optiboot")
        return std::string(bootloader_folder) + "optiboot/optiboot_atmega328.hex";
    if (name == "atmegaboot")
        return std::string(bootloader_folder) + "atmega/ATmegaBOOT_168_atmega328.hex";
    return name;
}

ParsedBoardOptions parse_board_options(int argc, const char* const* argv) {
    ParsedBoardOptions parsed;
    const sim::CommandLine line = sim::read_command_line(
        argc, argv, valued_options,
        [&](std::string_view name, const std::string& value, std::string& why) {
            return apply(name, value, parsed.options, why);
        });
    parsed.message = line.message;
    if (line.status == sim::CommandLine::Status::Help)
        parsed.status = ParsedBoardOptions::Status::Help;
    if (line.status != sim::CommandLine::Status::Run) return parsed;
    const BoardOptions& o = parsed.options;
    if (o.dossier.empty())
        parsed.message = "--dossier DIR est obligatoire";
    else if (o.port < 0)
        parsed.message = "--port N est obligatoire";
    else if (o.firmware.empty() && o.amorce.empty() && o.flash.empty())
        parsed.message = "--firmware, --amorce ou --flash est nécessaire : la mémoire serait vide";
    else
        parsed.status = ParsedBoardOptions::Status::Run;
    return parsed;
}

std::string board_usage_text() {
    return R"(Usage : grivo-avr --dossier DIR --port N --firmware Grivo.cpp.hex [options]

Carte simulée de la perforatrice : un ATmega328P à 16 MHz (simavr) exécute le micrologiciel
compilé ; son UART est offerte sur un pseudo-terminal, lien DIR/COM<N>, comme le fait
grivo-sim. Le simulateur suit le temps réel. Autour des broches, la machine est modélisée :
pas X et Y comptés selon leur direction, capteur d'origine X fermé pour X <= 0, disque du
moteur X, poinçon descendu tant qu'il est commandé (course de 10 ms) et rappelé par son
ressort, ses capteurs haut et bas, les trous qu'il fait.

Options :
  --dossier DIR        dossier du lien DIR/COM<N> (un lien périmé est remplacé) ; obligatoire
  --port N             numéro N du lien COM<N> ; obligatoire
  --firmware FICHIER   programme chargé en mémoire flash à l'adresse 0 (.hex ou .elf)
  --amorce NOM         chargeur d'amorçage en fin de flash, d'où part chaque reset :
                       "optiboot" (Uno, 115200 bauds), "atmegaboot" (Duemilanove, Nano,
                       57600 bauds) ou un fichier .hex
  --flash FICHIER      image de la mémoire flash (32 Kio) : lue au démarrage si elle existe
                       (--firmware et --amorce ne sont alors pas chargés), réécrite quand le
                       chargeur rend la main au programme et à la fin
  --eeprom FICHIER     image de l'EEPROM (1024 octets), lue au démarrage si elle existe,
                       réécrite après chaque écriture du programme ; sinon tous ses octets
                       valent 0xFF
  --journal FICHIER    journal des trames reçues, une ligne "<ms> <trame>" ("LF" pour un LF
                       seul), comme grivo-sim ; les octets reçus par le chargeur n'y sont pas
  --livre FICHIER      livre virtuel : une ligne "X Y" par trou (pas moteur X et Y), écrite
                       quand le poinçon atteint le bas de sa course
  --impulsions FICHIER une ligne par train d'impulsions de pas terminé :
                       "<axe> <pas signés> <période µs> <impulsion µs> <plein|demi>"
  --help               affiche ce texte

Défauts scriptés (K compte à partir de 1) :
  --perte K:V          au K-ième mouvement X (MX Mx mX mx), les V premières impulsions sont
                       perdues : le moteur cale, la tête et le disque ne bougent pas
  --glissement K:V     au K-ième mouvement X, V pas glissent : le moteur et son disque
                       tournent, la tête ne bouge pas (seule la recherche d'origine le voit)
  --poincon-bloque K   le K-ième coup de poinçon reste en bas de course

Reset :
  Un pseudo-terminal ne transmet pas DTR : quand un chargeur est présent et que le programme
  tourne, la demande de synchronisation d'avrdude (octets 0x30 0x20) vaut l'impulsion DTR
  d'une vraie carte : la puce est remise à zéro avec le bit EXTRF de MCUSR, et ces deux
  octets sont remis au chargeur dès qu'il écoute.

Démarrage et fin :
  Prêt, le simulateur crée le lien et écrit une seule ligne sur la sortie standard :
  "grivo-avr: COM<N> -> /dev/pts/X". Sur SIGTERM ou SIGINT il enregistre les images,
  retire le lien et sort avec le code 0 ; une ligne de commande invalide donne le code 2.
)";
}

} // namespace grivo::avr
