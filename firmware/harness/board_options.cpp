/*
 * Turns the simulated board's command line into a checked BoardOptions. parse_board_options hands
 * read_command_line the set of option names that take a value, together with a callback to apply,
 * which converts one value, tests its own bounds and stores it. Rules that tie several options
 * together wait until the whole line has been read, because options may come in any order.
 * Bootloader names and the usage text are served separately, and no file named by an option is
 * opened here.
 */
#include "board_options.h"

#include "app/numbers.h"
#include "command_line.h"

#include <set>
#include <string_view>

namespace grivo::avr {

namespace {

// Ends with a slash because bootloader_path appends the rest of the path by plain concatenation.
const char* const bootloader_folder = "/usr/share/arduino/hardware/arduino/avr/bootloaders/";

// Bounds are inclusive. `out` is filled before the range test, so it may hold an out-of-range
// number when the result is false; callers pass a local and copy it only on success.
bool read_count(const std::string& text, long long min, long long max, long long& out) {
    return strict_integer(text, out) && out >= min && out <= max;
}

// A number (a decimal point allowed) within [min, max], the whole text.
bool read_real(const std::string& text, double min, double max, double& out) {
    const ScannedNumber n = scan_number(text, {true, '.', false});
    // A number followed by anything else is refused: for "12us" the scan can cover at most part of
    // the text, so its length differs from the size.
    if (!n.found() || n.length != text.size()) return false;
    out = n.value;
    // Written as two positive comparisons, so a NaN would fail them and be refused. As in
    // read_count, `out` is already set when the range test fails.
    return out >= min && out <= max;
}

// The options of the machine model: the name, the field, the bounds, the unit the field holds
// for each unit of the option (µs for a millisecond option).
struct RealOption {
    // The name includes its dashes, since apply compares it with the option as typed.
    std::string_view name;
    // A pointer to member lets one loop fill any of the model's double fields; the row says which.
    double ModelOptions::*field;
    // Both bounds are inclusive and are in the option's own unit, tested before the scale is
    // applied.
    double min;
    double max;
    // Multiplies the accepted value: 1 keeps it as typed, 1000 turns milliseconds into
    // microseconds. With --course-poincon 8 the field gets 8000, and the smallest accepted value,
    // 0.1, gives 100.
    double scale;
};

// A name added here must also go into valued_options, and its unit and default into the usage
// text. The two rates start at 1 and the punch stroke at 0.1, so none of these three can be set to
// zero, while the other rows accept 0.
const RealOption real_options[] = {
    {"--demarrage", &ModelOptions::start_rate, 1, 1e6, 1},
    {"--vitesse-max", &ModelOptions::top_rate, 1, 1e6, 1},
    {"--acceleration", &ModelOptions::acceleration, 0, 1e9, 1},
    {"--gigue", &ModelOptions::jitter_us, 0, 1e6, 1},
    {"--ena-avant-dir", &ModelOptions::enable_setup_us, 0, 1e6, 1},
    {"--dir-avant-pas", &ModelOptions::dir_setup_us, 0, 1e6, 1},
    {"--impulsion-min", &ModelOptions::min_pulse_us, 0, 1e6, 1},
    {"--course-poincon", &ModelOptions::stroke_us, 0.1, 1000, 1000},
    {"--retard-poincon", &ModelOptions::punch_delay_us, 0, 1000, 1000},
    {"--rebond", &ModelOptions::bounce_us, 0, 1e6, 1},
    {"--parasite", &ModelOptions::glitch_us, 0, 1e6, 1},
};

// "K:V" with K from 1 and V a step count up to 99999.
bool read_pair(const std::string& text, int& k, int& v) {
    // The first colon separates the two numbers: "3:40" gives k = 3 and v = 40.
    const std::size_t colon = text.find(':');
    long long a = 0, b = 0;
    // The test for a missing colon has to come first: npos + 1 wraps to 0, so the second read
    // would otherwise take the whole text as V. The ranges are checked on 64-bit values, before
    // anything is narrowed to int.
    if (colon == std::string::npos || !read_count(text.substr(0, colon), 1, 1'000'000'000, a) ||
        !read_count(text.substr(colon + 1), 0, 99999, b))
        return false;
    // The outputs are written only once both halves have passed, so a refused pair leaves the
    // caller's fields as they were. The upper limit of 1,000,000,000 fits a 32-bit int.
    k = static_cast<int>(a);
    v = static_cast<int>(b);
    return true;
}

// Stores one option's value and returns false when it is refused. `why` is filled only for the K:V
// options, whose form needs explaining; the other refusals leave it untouched. Numbers go through
// a local first, so a refused value never reaches `o`. Calling it again for the same name
// overwrites the earlier value.
bool apply(std::string_view name, const std::string& value, BoardOptions& o, std::string& why) {
    long long n = 0;
    ModelFaults& f = o.faults;
    // Text options are stored as given, without looking at the file or folder. An empty text
    // passes here, but parse_board_options then treats it like an option that was not given.
    if (name == "--dossier")
        o.dossier = value;
    else if (name == "--port") {
        // Negative numbers are refused, which lets parse_board_options read a negative port as
        // "not given".
        if (!read_count(value, 0, 1'000'000, n)) return false;
        o.port = static_cast<int>(n);
    } else if (name == "--journal")
        o.journal = value;
    else if (name == "--reponses")
        o.reponses = value;
    else if (name == "--livre")
        o.livre = value;
    else if (name == "--impulsions")
        o.impulsions = value;
    else if (name == "--mouvements")
        o.mouvements = value;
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
        // Each conditional yields the field itself, not a copy, so read_pair writes straight into
        // the pair that belongs to the option.
        if (read_pair(value, loss ? f.perte_k : f.glissement_k, loss ? f.perte_v : f.glissement_v))
            return true;
        why = "K:V attendu, K à partir de 1, V de 0 à 99999";
        return false;
    } else if (name == "--reinitialisation") {
        // K counts from 1, so 0 is refused instead of being taken as a way to turn the fault off.
        if (!read_count(value, 1, 1'000'000'000, n)) return false;
        o.reinitialisation = static_cast<int>(n);
    } else if (name == "--poincon-bloque" || name == "--emballement") {
        if (!read_count(value, 1, 1'000'000'000, n)) return false;
        (name == "--emballement" ? f.emballement : f.poincon_bloque) = static_cast<int>(n);
    } else if (name == "--capteur-origine-hs" || name == "--reset-ouverture") {
        // Only 0 and 1 pass, so comparing with 1 afterwards is the whole conversion to a flag. For
        // --capteur-origine-hs, 1 means the sensor is out of service.
        if (!read_count(value, 0, 1, n)) return false;
        (name == "--reset-ouverture" ? o.reset_on_open : f.origine_hors_service) = n == 1;
    } else if (name == "--tampon-uart") {
        if (!read_count(value, 1, 64, n)) return false;
        o.uart_buffer = static_cast<int>(n);
    } else if (name == "--pas-par-tour" || name == "--disque") {
        // Zero is refused for both of these, unlike --disque-y below, where 0 means that there is
        // no Y disk.
        if (!read_count(value, 1, 100000, n)) return false;
        (name == "--disque" ? o.model.disk_edges : o.model.steps_per_turn) = static_cast<int>(n);
    } else if (name == "--disque-y") {
        if (!read_count(value, 0, 100000, n)) return false;
        o.model.y_disk_edges = static_cast<int>(n);
    } else if (name == "--butee-min" || name == "--butee-max") {
        // Either stop may be negative at this point. Their position around the origin is checked
        // after the whole line is read, when both final values are known.
        if (!read_count(value, -1'000'000'000, 1'000'000'000, n)) return false;
        (name == "--butee-min" ? o.model.x_min : o.model.x_max) = n;
    } else {
        // What remains is looked up in the table. A name found in no row would still reach the
        // final `return true` with nothing stored, so every name in valued_options needs a branch
        // above or a row in real_options.
        for (const RealOption& r : real_options) {
            if (name != r.name) continue;
            double v = 0;
            if (!read_real(value, r.min, r.max, v)) return false;
            // The member access binds before `.*`, so this reads as (o.model).*(r.field). With
            // --retard-poincon 2, v is 2, the scale is 1000 and punch_delay_us becomes 2000.
            o.model.*r.field = v * r.scale;
        }
    }
    return true;
}

// Names that take a value; --help is absent because it takes none. The views point at string
// literals, which live as long as the program, so the set owns no text.
const std::set<std::string_view> valued_options = {"--dossier",
                                                   "--port",
                                                   "--journal",
                                                   "--reponses",
                                                   "--livre",
                                                   "--impulsions",
                                                   "--mouvements",
                                                   "--eeprom",
                                                   "--firmware",
                                                   "--amorce",
                                                   "--flash",
                                                   "--perte",
                                                   "--glissement",
                                                   "--poincon-bloque",
                                                   "--emballement",
                                                   "--reinitialisation",
                                                   "--capteur-origine-hs",
                                                   "--reset-ouverture",
                                                   "--tampon-uart",
                                                   "--pas-par-tour",
                                                   "--disque",
                                                   "--disque-y",
                                                   "--butee-min",
                                                   "--butee-max",
                                                   "--demarrage",
                                                   "--vitesse-max",
                                                   "--acceleration",
                                                   "--gigue",
                                                   "--ena-avant-dir",
                                                   "--dir-avant-pas",
                                                   "--impulsion-min",
                                                   "--course-poincon",
                                                   "--retard-poincon",
                                                   "--rebond",
                                                   "--parasite"};

} // namespace

// Only the two exact, lower-case names are translated. Any other text, including an empty one,
// comes back unchanged to be used as a file path, and nothing checks that the file exists.
std::string bootloader_path(const std::string& name) {
    if (name == "optiboot")
        return std::string(bootloader_folder) + "optiboot/optiboot_atmega328.hex";
    if (name == "atmegaboot")
        return std::string(bootloader_folder) + "atmega/ATmegaBOOT_168_atmega328.hex";
    return name;
}

// Status becomes Run only at the end of the chain of checks. On a failed check it keeps its
// initial value and `message` tells why.
ParsedBoardOptions parse_board_options(int argc, const char* const* argv) {
    ParsedBoardOptions parsed;
    // The callback writes directly into parsed.options, so options applied before a refused one
    // stay set; callers must go by the status, not by the options.
    const sim::CommandLine line = sim::read_command_line(
        argc, argv, valued_options,
        [&](std::string_view name, const std::string& value, std::string& why) {
            return apply(name, value, parsed.options, why);
        });
    // Copied before the early return, so that the reader's own message reaches the caller when the
    // line is refused.
    parsed.message = line.message;
    if (line.status == sim::CommandLine::Status::Help)
        parsed.status = ParsedBoardOptions::Status::Help;
    // Help leaves here too, so asking for help does not require the mandatory options.
    if (line.status != sim::CommandLine::Status::Run) return parsed;
    const BoardOptions& o = parsed.options;
    // Only the first broken rule is reported. Defaults take part as well: --demarrage 4000 alone
    // is refused if the top rate is still the 3000 given in the usage text. Equal rates pass. The
    // origin, 0, may coincide with the lower stop but must lie strictly below the upper one.
    if (o.dossier.empty())
        parsed.message = "--dossier DIR est obligatoire";
    else if (o.port < 0)
        parsed.message = "--port N est obligatoire";
    else if (o.firmware.empty() && o.amorce.empty() && o.flash.empty())
        parsed.message = "--firmware, --amorce ou --flash est nécessaire : la mémoire serait vide";
    else if (o.model.x_min > 0 || o.model.x_max <= 0)
        parsed.message = "--butee-min doit être au plus 0 et --butee-max plus grand que 0";
    else if (o.model.top_rate < o.model.start_rate)
        parsed.message = "--vitesse-max doit être au moins --demarrage";
    else
        parsed.status = ParsedBoardOptions::Status::Run;
    return parsed;
}

// The bounds, units and defaults in this text are typed by hand, not taken from the tables or from
// BoardOptions, so a change there must be repeated here.
std::string board_usage_text() {
    // In a raw string, quotes and line breaks are kept as typed, and the text ends at the first
    // closing parenthesis directly followed by a double quote; that pair must not appear inside
    // the help.
    return R"(Usage : grivo-avr --dossier DIR --port N --firmware Grivo.cpp.hex [options]

Carte simulée de la perforatrice : un ATmega328P à 16 MHz (simavr) exécute le micrologiciel
compilé ; son UART est offerte sur un pseudo-terminal, lien DIR/COM<N>, comme le fait
grivo-sim. Le simulateur suit le temps réel. Autour des broches, la machine est modélisée
aussi stricte qu'une vraie : pilotes pas à pas, moteurs qui décrochent, tête X entre deux
butées, capteur d'origine, disque du moteur X, poinçon et ses capteurs, trous qu'il fait.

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
  --journal FICHIER    journal des trames que le programme a acceptées, une ligne
                       "<ms> <trame>" ("LF" pour un LF seul), comme grivo-sim ; ni les octets
                       reçus par le chargeur ni ceux que l'UART a perdus n'y sont
  --reponses FICHIER   ce que la puce envoie par son UART, une ligne "<ms> <octet>" par
                       octet, <ms> comme au journal (aussi port fermé)
  --livre FICHIER      livre virtuel : une ligne "X Y" par trou (X en demi-pas, Y en pas
                       moteur), écrite quand le poinçon atteint le bas de sa course
  --impulsions FICHIER une ligne par train d'impulsions de pas terminé : "<axe> <pas signés>
                       <période µs> <impulsion µs> <plein|demi> <période médiane µs>
                       <impulsion médiane µs>" (moyennes, puis médianes)
  --mouvements FICHIER une ligne par mouvement fini, quand il finit : "<X|Y> <début µs>
                       <fin µs>" pour un train d'impulsions (du premier pas à une période
                       médiane après le dernier), "Z <début µs> <fin µs>" pour un coup (du
                       solénoïde commandé au poinçon revenu au repos), temps de la puce
  --help               affiche ce texte

La carte et sa machine (valeurs par défaut entre crochets) :
  --reset-ouverture 0|1  la puce redémarre quand l'hôte ouvre le port (DTR), par le chargeur
                       s'il y en a un, avec EXTRF dans MCUSR [1]
  --tampon-uart N      octets que le tampon de réception de l'UART garde avant son registre
                       de décalage ; ceux que le programme ne lit pas à temps sont perdus [2]
  --demarrage N        cadence la plus rapide à laquelle un moteur démarre sans rampe, pas
                       entiers par seconde [600]
  --vitesse-max N      cadence la plus rapide d'un moteur, rampe ou non [3000]
  --acceleration N     montée (et, au-dessus de --demarrage, descente) de cadence la plus
                       rapide qu'un moteur suit, pas/s² ; des impulsions qui cessent ou
                       ralentissent plus vite au-dessus de --demarrage le font continuer
                       d'un cycle (4 pas entiers) et caler [20000]
  --gigue US           avance ou retard d'une impulsion que le rotor ne sent pas, le long
                       d'une rampe comme à la cadence de démarrage [50]
  --pas-par-tour N     pas entiers par tour de moteur [200]
  --disque N           fronts du disque du moteur X par tour [50]
  --disque-y N         fronts du disque du moteur Y par tour, sur l'entrée libre A4 (A5 à la
                       masse le signale au programme) ; 0 : pas de disque Y [0]
  --ena-avant-dir US   délai minimal entre la validation du pilote et la direction [5]
  --dir-avant-pas US   délai minimal entre la direction et le pas [5]
  --impulsion-min US   impulsion de pas la plus courte que le pilote prend [2.5]
  --butee-min N        butée X côté origine, en demi-pas depuis l'origine [-200]
  --butee-max N        butée X de l'autre côté, en demi-pas [8000]
  --course-poincon MS  durée d'une course du poinçon, en bas ou en haut [8]
  --retard-poincon MS  délai entre la commande de l'électro-aimant et le mouvement [2]
  --rebond US          durée du rebond d'un capteur à chaque changement [300]
  --parasite US        durée du parasite sur tous les capteurs à chaque commutation de
                       l'électro-aimant [50]

Défauts scriptés (K compte à partir de 1, parmi les trames que le programme a acceptées) :
  --perte K:V          au K-ième mouvement X (MX Mx mX mx), les V premières impulsions sont
                       perdues : le moteur cale, la tête et le disque ne bougent pas
  --glissement K:V     au K-ième mouvement X, V pas glissent : le moteur et son disque
                       tournent, la tête ne bouge pas (seule la recherche d'origine le voit)
  --emballement K      au K-ième mouvement X, le moteur continue d'un cycle (4 pas entiers)
                       une fois ses impulsions finies, comme une tête trop lourde pour sa
                       rampe : la tête et le disque vont plus loin que les impulsions
  --poincon-bloque K   le K-ième coup de poinçon reste en bas de course
  --reinitialisation K le microcontrôleur redémarre (chute de tension) 2 ms après avoir
                       accepté son K-ième mouvement X : ce mouvement ne reçoit pas de
                       réponse et le programme attend de nouveau ses paramètres
  --capteur-origine-hs 0|1  le capteur d'origine ne se ferme jamais [0]

Démarrage et fin :
  Prêt, le simulateur crée le lien et écrit une seule ligne sur la sortie standard :
  "grivo-avr: COM<N> -> /dev/pts/X". Il ne garde pas le côté esclave du pseudo-terminal
  ouvert : il voit ainsi l'hôte ouvrir et fermer le port. Sur SIGTERM ou SIGINT il
  enregistre les images, retire le lien et sort avec le code 0 ; une ligne de commande
  invalide donne le code 2.
)";
}

} // namespace grivo::avr
