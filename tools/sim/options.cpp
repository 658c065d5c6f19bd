/*
 * Turns the argument vector into a ParsedOptions and holds the --help text. parse_options gives
 * read_command_line the names that take a value and a callback into apply, which writes each
 * accepted value straight into the options being built; the small readers at the top check the
 * text of numbers and pairs for it. What needs the whole command line, a folder and a port, is
 * checked last, once the reader has reported Run. Nothing is printed here: a refusal leaves as a
 * status and a message for the caller to show.
 */
#include "options.h"

#include "app/numbers.h"
#include "command_line.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <string_view>

namespace grivo::sim {

namespace {

// Both bounds are accepted values. After a false return `out` may hold a number outside the range,
// so callers copy it into an option only on true.
bool read_count(const std::string& text, long long min, long long max, long long& out) {
    // strict_integer has to stay first: the two comparisons read the number it has just stored.
    return strict_integer(text, out) && out >= min && out <= max;
}

// A whole text that is a number not below 0 ("1", "0.5", "2e-1").
bool read_scale(const std::string& text, double& out) {
    // The scan may stop before the end of the text, so the length it reports is compared below
    // with the whole size: a number followed by anything else is refused.
    const ScannedNumber n = scan_number(text);
    // Stored before the checks, so a refused text can still change the caller's variable; the
    // value counts only on true.
    out = n.value;
    // The comparison with 0 also refuses a NaN, for which it is false, and accepts 0 itself, the
    // scale for immediate replies.
    return n.found() && n.length == text.size() && !n.too_long && out >= 0;
}

// "K:V" with K from 1 and V a five-digit step count.
// "K" or "K:N" with K and N from 1: "C" to N punch frames in a row from the K-th.
bool read_cycle_errors(const std::string& text, FaultScript& f) {
    // Without a colon, find gives npos and substr(0, npos) is the whole text, so "3" is read as K
    // = 3 while n keeps its 1. With "3:2", K = 3 and N = 2: punches 3 and 4 get the "C".
    const std::size_t colon = text.find(':');
    long long k = 0, n = 1;
    if (!read_count(text.substr(0, colon), 1, 1'000'000'000, k)) return false;
    // The npos test must come first: npos + 1 wraps round to 0, and substr(0) would read K a
    // second time as N, turning "3" into three errors instead of one.
    if (colon != std::string::npos && !read_count(text.substr(colon + 1), 1, 1'000'000'000, n))
        return false;
    // Both fields are set only after both parts have passed, so a refused value leaves the script
    // as it was. The limit of 1,000,000,000 keeps the casts to int within 32 bits.
    f.c_poincon = static_cast<int>(k);
    f.c_suite = static_cast<int>(n);
    return true;
}

// Here the colon is compulsory, as a loss has no default size. "2:150" gives perte_k = 2 and
// perte_v = 150: the second X movement stops 150 steps early.
bool read_loss(const std::string& text, FaultScript& f) {
    const std::size_t colon = text.find(':');
    long long k = 0, v = 0;
    // The colon is tested before either substr, so colon + 1 below is a real position. V may be 0
    // but not exceed 99999, because the host receives it as exactly five digits.
    if (colon == std::string::npos || !read_count(text.substr(0, colon), 1, 1'000'000'000, k) ||
        !read_count(text.substr(colon + 1), 0, 99999, v))
        return false;
    f.perte_k = static_cast<int>(k);
    f.perte_v = static_cast<int>(v);
    return true;
}

// Applies one option with its value; false when the value does not fit the option.
bool apply(std::string_view name, const std::string& value, SimOptions& o, std::string& why) {
    // A reference into `o`, so the fault options below write directly into the machine settings
    // that the simulator runs with.
    FaultScript& f = o.machine.faults;
    // Scratch value shared by fault_count and --port; it is wide enough for the range check to
    // come before the narrowing to int.
    long long n = 0;
    // Common path of the faults given by a single K. Zero is refused since K counts from 1, and
    // the field is written only once the value has passed.
    const auto fault_count = [&](int& field) {
        if (!read_count(value, 1, 1'000'000'000, n)) return false;
        field = static_cast<int>(n);
        return true;
    };
    // File and folder names are stored as given; whether they can be opened shows only when they
    // are used. A name that matches no branch falls through to the final true, so an option added
    // to valued_options needs its branch here too, or its value is accepted and ignored.
    if (name == "--dossier")
        o.dossier = value;
    else if (name == "--livre")
        o.livre = value;
    else if (name == "--journal")
        o.journal = value;
    else if (name == "--reponses")
        o.reponses = value;
    else if (name == "--eeprom")
        o.eeprom = value;
    else if (name == "--port") {
        // Port 0 is a valid number, which is why the absence of the option is marked by -1 and not
        // by 0.
        if (!read_count(value, 0, 1'000'000, n)) return false;
        o.port = static_cast<int>(n);
    } else if (name == "--vitesse") {
        // The reader writes straight into the setting, without a local copy, and its result is the
        // result of the option.
        return read_scale(value, o.machine.vitesse);
    } else if (name == "--capteurs") {
        // The size is in bytes: an accented letter in UTF-8 counts for two. A line feed is refused
        // because the reply to "VD" is these five characters closed by an LF, and one inside would
        // end it early.
        if (value.size() != 5 || value.find('\n') != std::string::npos) {
            why = "5 caractères attendus";
            return false;
        }
        o.machine.capteurs = value;
    } else if (name == "--b-mouvement")
        return fault_count(f.b_mouvement);
    else if (name == "--c-poincon") {
        // The options with a form of their own fill `why` to tell the user what was expected; the
        // plain counts leave it untouched.
        if (read_cycle_errors(value, f)) return true;
        why = "K ou K:N attendu, K et N à partir de 1";
        return false;
    } else if (name == "--muet-poincon")
        return fault_count(f.muet_poincon);
    else if (name == "--b-on")
        return fault_count(f.b_on);
    else if (name == "--coupure")
        return fault_count(f.coupure);
    else if (name == "--muet-mouvement")
        return fault_count(f.muet_mouvement);
    else if (name == "--redemarrage")
        return fault_count(f.redemarrage);
    else if (name == "--mode-rapide") {
        // The texts are compared, not their numeric values, so "01" or "true" is refused.
        if (value != "0" && value != "1") return false;
        o.machine.mode_rapide = value == "1";
    } else if (name == "--perte") {
        if (read_loss(value, f)) return true;
        why = "K:V attendu, K à partir de 1, V de 0 à 99999";
        return false;
    }
    // Reached by the branches that only store a value; those that can refuse one have already
    // returned false.
    return true;
}

// Must hold the same names as the branches of apply. --help is absent since it takes no value. The
// views point at string literals, which outlive every use of the set.
const std::set<std::string_view> valued_options = {
    "--dossier", "--port",           "--vitesse",     "--livre",        "--journal", "--capteurs",
    "--eeprom",  "--b-mouvement",    "--c-poincon",   "--muet-poincon", "--perte",   "--b-on",
    "--coupure", "--muet-mouvement", "--redemarrage", "--mode-rapide",  "--reponses"};

} // namespace

// The status starts as Error, so a return that does not set it refuses the command line; only Help
// and a complete Run change it.
ParsedOptions parse_options(int argc, const char* const* argv) {
    ParsedOptions parsed;
    const CommandLine line =
        read_command_line(argc, argv, valued_options,
                          [&](std::string_view name, const std::string& value, std::string& why) {
                              // Writes into `parsed` by reference, so the options fill up while
                              // the line is being read, before its final status is known.
                              return apply(name, value, parsed.options, why);
                          });
    parsed.message = line.message;
    // Help returns on the next line, ahead of the compulsory options, so --help works without
    // --dossier or --port. A refused line returns there too, with the reader's message and the
    // initial Error.
    if (line.status == CommandLine::Status::Help) parsed.status = ParsedOptions::Status::Help;
    if (line.status != CommandLine::Status::Run) return parsed;
    // Only the first missing option is named: with neither given, the message speaks of --dossier.
    // An empty folder name counts as missing.
    if (parsed.options.dossier.empty())
        parsed.message = "--dossier DIR est obligatoire";
    else if (parsed.options.port < 0)
        parsed.message = "--port N est obligatoire";
    else
        parsed.status = ParsedOptions::Status::Run;
    return parsed;
}

// One raw string literal, in which quotes and line breaks stand as typed. A closing parenthesis
// directly followed by a double quote would end it, so the text must not contain that pair. It
// also holds bare percent signs, as in "%05d", so it must be printed as plain text, never used as
// a printf format.
std::string usage_text() {
    return R"(Usage : grivo-sim --dossier DIR --port N [options]

Contrôleur simulé de la perforatrice : sert le protocole série du contrôleur sur un
pseudo-terminal (57600 bauds, 8 bits, sans parité, 1 bit de stop, mode brut) et modélise
la machine (position X de la tête, position Y du carton, poinçon, paramètres, EEPROM).

Options :
  --dossier DIR      dossier où le lien DIR/COM<N> vers le pseudo-terminal est créé
                     (un lien périmé du même nom est remplacé) ; obligatoire
  --port N           numéro N du lien COM<N> ; obligatoire
  --vitesse F        échelle de temps du modèle : 1 = temps réel (défaut), 0 = réponses
                     immédiates, 2 = deux fois plus lent
  --livre FICHIER    livre virtuel : une ligne "X Y" par trou perforé (X en pas moteur X,
                     Y en pas moteur Y), ajoutée et écrite à chaque trou
  --journal FICHIER  journal des trames reçues : une ligne "<ms> <trame>" par trame, <ms>
                     étant le temps depuis le démarrage en millisecondes (trois décimales),
                     <trame> les octets reçus avant le LF ; un LF seul s'écrit "LF"
  --reponses FICHIER ce que le simulateur envoie à l'hôte : une ligne "<ms> <octets>" par
                     envoi (réponses, valeurs), <ms> comme au journal
  --capteurs CCCCC   les cinq caractères répondus à "VDxxxxx" puis LF (défaut "xOxxx") ;
                     "O" = capteur démasqué
  --eeprom FICHIER   image de l'EEPROM (1024 octets), lue au démarrage si elle existe et
                     enregistrée à chaque "wr" ; sans elle l'EEPROM est en mémoire, tous
                     ses octets à 0xFF
  --mode-rapide 0|1  parle aussi le mode rapide de notre micrologiciel (QV, HX HY KX KY,
                     QS QP QC, voir plus bas) ; sans lui ces trames sont inconnues [0]
  --help             affiche ce texte

Défauts scriptés (K compte à partir de 1 ; chacun au plus une fois) :
  --b-mouvement K    "B" au K-ième mouvement ou coup de poinçon (MX Mx mX mx MY CZ cZ OR
                     oR, comptés ensemble dans l'ordre d'arrivée), sans mouvement
  --c-poincon K[:N]  "C" au K-ième coup de poinçon (CZ cZ), sans trou, et aux N - 1 suivants
  --muet-poincon K   aucune réponse au K-ième coup de poinçon, sans trou
  --perte K:V        le K-ième mouvement X (MX Mx mX mx) perd V pas : la tête s'arrête V
                     pas avant la cible, la réponse est "D", puis au LF seul de l'hôte
                     les cinq chiffres de V ("%05d"), puis un LF seul de l'hôte est attendu
  --b-on K           "B" aux K premières requêtes "ONxxxxx", "A" ensuite
  --coupure K        coupe la ligne après la K-ième trame (un LF seul compte) : ferme le
                     pseudo-terminal, retire le lien, sort avec le code 0
  --muet-mouvement K le K-ième mouvement (MX Mx mX mx MY OR oR, comptés ensemble) est
                     perdu : rien ne bouge, aucune réponse
  --redemarrage K    le contrôleur redémarre à la K-ième trame : cette trame et les
                     commandes en cours ou en attente sont perdues sans réponse, les
                     paramètres oubliés ; jusqu'à ce que PX, PY, OX, IZ, MZ et CP ou cp
                     soient revenus, "B" à "ONxxxxx" et à tout mouvement ou coup de
                     poinçon, sans mouvement ; la tête et le carton restent où ils sont

Démarrage et fin :
  Prêt, le simulateur crée le lien DIR/COM<N> et écrit une seule ligne sur la sortie
  standard : "grivo-sim: COM<N> -> /dev/pts/X". Sur SIGTERM ou SIGINT il retire le lien
  et sort avec le code 0 ; une ligne de commande invalide donne le code 2.
  Le pseudo-terminal reste ouvert quand l'hôte ferme puis rouvre le port.

Protocole servi (F = --vitesse ; trames : deux lettres de code, argument, LF ; argument "xxxxx" = aucun,
sinon un nombre "00000", plus long au-delà de 99999, "-" devant un négatif) :
  AG ZG NU          groupe de commandes, début d'opération : pas de réponse
  PX n  PY n        durée d'un pas X, d'un pas Y en microsecondes : pas de réponse
  OX n              position X donnée par une recherche d'origine : pas de réponse
                    (au démarrage, tous les paramètres valent 0)
  IZ n  MZ n        impulsion du poinçon, délai après l'impulsion, en ms : pas de réponse
  PW n  Pw          impulsions X hachées (n % à zéro) marche, arrêt : pas de réponse
  CP  cp            mode deux capteurs marche, arrêt : pas de réponse
  MX n  Mx n        mouvement X de n pas vers plus ("X") ou vers moins ("x"), "m" pour les
  mX n  mx n        demi-pas (même compte) ; dure n x PX us x F, puis "A"
  MY n              mouvement Y de n pas moteur ; dure n x PY us x F, puis "A"
  CZ  cZ            coup de poinçon ; dure (IZ + MZ) ms x F ; inscrit le trou (X, Y) au
                    livre, puis "A"
  OR  oR            recherche d'origine ; dure |X| x PX us x F ; X := OX, puis "A"
  ON                disponibilité : "A" (ou "B" selon --b-on) aussitôt
  ZX                annule la commande en cours et celles en attente : chacune reçoit
                    "A" aussitôt ; pas de réponse propre
  VD                au LF seul suivant, les cinq caractères des capteurs
  rd n              retient l'adresse n (modulo 1024) ; répond l'octet de l'EEPROM à
                    cette adresse ; un LF seul de l'hôte suit
  wr n              écrit l'octet (n & 0xFF) à la dernière adresse donnée par rd ; "A"
  Avec --mode-rapide 1 (comme notre micrologiciel, firmware/README.md) :
  QV                "#G108" aussitôt : le nôtre, version 1, 8 commandes d'avance au plus
  HX n  HY n        durée d'un pas au sommet de la rampe (us), KX n  KY n son accélération
  KX n  KY n        (pas/s²) : les mouvements prennent alors le temps de la rampe
  QS n              n = 1 : mode en flux ("A" ; "B" sans QV avant ou commande en cours),
                    n = 0 : retour au mode normal ("A")
  En flux, chaque commande répond dans l'ordre ; toute réponse autre que "A" arrête : la
  file est vidée, les mouvements reçus ensuite sont ignorés, puis "H" (après la valeur
  d'un "D") ; QP arrête après la commande en cours, ZX aussitôt (celle-ci sans réponse),
  chacun suivi de "H" ; après "H", QC puis un LF seul donnent en cinq chiffres le nombre
  de commandes répondues depuis le dernier compte, et ce LF lève l'arrêt. Une commande
  sans réponse (--muet-poincon) bloque la file jusqu'à ZX. Sans aucune trame de l'hôte
  pendant 1,5 s (QL, sans réponse, les entretient) alors que des commandes attendent,
  arrêt après la commande en cours, puis "H", comme après QP. En flux, le mouvement X
  qui suit une avance (MY) part aussitôt à côté d'elle et répond après elle ; un coup ou
  une recherche d'origine attend la fin des deux ; ZX coupe les deux. QT n : n ms
  d'attente avant chaque coup en flux (0 après un redémarrage).
  Les trames continuent d'être lues et journalisées pendant une commande : un mouvement
  ou un coup de poinçon arrivé pendant une commande attend son tour (premier arrivé,
  premier servi) ; ZX, AG, ZG et les paramètres agissent aussitôt. Un LF seul hors
  échange est ignoré, une trame inconnue aussi (elle est journalisée), une trame de plus
  de 64 octets sans LF est rejetée.
)";
}

} // namespace grivo::sim
