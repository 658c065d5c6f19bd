/*
 * Holds the tables of the commands and options of grivo-cli, looks names up in them and writes the
 * French help from them. The parser asks command_named whether a command exists and option_of
 * whether that command takes an option, and reads from the entry whether a value must follow.
 * summary and command_help walk the same tables in order, so an entry's place is its place on the
 * screen. The tables are constant, and the pointers handed out stay valid as long as the program
 * runs.
 */
#include "cli_help.h"

#include <algorithm>
#include <iterator>
#include <sstream>

namespace grivo::cli {

// An entry that leaves operand out gets FICHIER.mid from CommandHelp; lire reads images and gives
// its own.
const CommandHelp kCommandHelp[] = {
    {"listing", "la liste des évènements du fichier Midi (midid.dat)"},
    {"plan", "le plan de perforation du carton, puis ses vérifications (sortie d'erreur)"},
    {"export", "le carton à l'échelle 1:1 : pages à imprimer (SVG, PDF) ou découpe (SVG, DXF)"},
    {"pistes", "les pistes et canaux du fichier qui portent des notes"},
    {"gamme", "les notes hors gamme et fusionnées de chaque transposition de -24 à +24"},
    {"audio", "le son du carton (ou du fichier Midi) en WAV ou en MIDI"},
    {"livre", "le carton en fichier Midi qui redonne le même plan, sans choix"},
    {"lire", "le carton lu sur des images numérisées ou photographiées, en fichier Midi",
     "IMAGE..."},
};
// Taken here, where the array is complete: the header declares it without a size, so std::size
// would not compile elsewhere.
const std::size_t kCommandCount = std::size(kCommandHelp);

// A name may have several entries, as --midi has for audio, livre and lire, but their commands
// must not overlap: option_of returns the first that fits. A nullptr value sends the option to
// take_flag, any other to take_value, and that function must know the name too.
const OptionHelp kOptionHelp[] = {
    {"--parametres", "FICHIER.set",
     "le fichier de paramètres de l'instrument (sinon les réglages par défaut)",
     "plan export gamme audio livre lire"},
    {"--pistes", "LISTE",
     "seulement ces pistes et canaux : PISTE, PISTE:CANAL ou :CANAL, séparés par des virgules",
     "plan export gamme audio livre"},
    {"--sans-pistes", "LISTE", "sans ces pistes et canaux (--sans-pistes :10 : sans la batterie)",
     "plan export gamme audio livre"},
    {"--transposition", "DEMI-TONS", "chaque note déplacée d'autant de demi-tons (de -127 à 127)",
     "plan export audio livre"},
    {"--sans-percussion", nullptr,
     "le canal 10 hors de la mélodie : sur les pistes de percussion de l'instrument, sinon retiré",
     "plan export gamme audio livre"},
    {"--transposition-partie", "PISTE[:CANAL]=DEMI-TONS",
     "une partie déplacée de plus (de -127 à 127), après le morceau ; peut être répétée",
     "plan export gamme audio livre", true},
    {"--replier", nullptr,
     "replier les octaves : une note sans piste va à la plus proche de son nom",
     "plan export gamme audio livre"},
    {"--unissons", nullptr, "une seule note pour les unissons qui commencent au même pas",
     "plan export gamme audio livre"},
    {"--separer", nullptr,
     "séparer les notes répétées : au moins la largeur de la touche entre elles",
     "plan export gamme audio livre"},
    {"--elargir-ponts", nullptr, "les ponts trop fins portés au pont minimum de l'instrument",
     "plan export gamme audio livre"},
    {"--auto", nullptr,
     "l'arrangement automatique : tous ces choix et la transposition du moins de notes hors gamme",
     "plan export gamme audio livre"},
    {"--svg", "SORTIE",
     "dessin SVG : une seule bande pour la découpe, ou une page par fichier avec --page A4|A3",
     "export"},
    {"--pdf", "SORTIE", "document PDF de toutes les pages (A4 sans --page)", "export"},
    {"--dxf", "SORTIE", "lignes de découpe en DXF (AutoCAD R12, en mm)", "export"},
    {"--page", "A4|A3|long", "format des pages (SVG : long, PDF : A4 sans cette option)", "export"},
    {"--saignee", "MM", "saignée de découpe compensée, de 0 à 10 mm", "export"},
    {"--gabarit", nullptr,
     "gabarit à perforer à la main : pages blanches, chaque trou en contour fin avec son centre",
     "export"},
    {"--longueur-max", "MM",
     "longueur de la table de découpe : bande coupée en SORTIE-01, SORTIE-02... aux plis",
     "export"},
    {"--wav", "SORTIE.wav", "le son en WAV (16 bits, stéréo, 44,1 kHz)", "audio"},
    {"--midi", "SORTIE.mid", "le son en fichier MIDI, une note par ouverture qui sonne", "audio"},
    {"--midi", "SORTIE.mid", "le fichier Midi du carton : ses notes, qui redonnent ses trous",
     "livre"},
    {"--midi", "LIVRE.mid", "le fichier Midi du carton lu, qui redonne ses trous", "lire"},
    {"--sens", "debut-en-haut|debut-en-bas|debut-a-gauche|debut-a-droite",
     "où est le début du carton sur les images (debut-en-haut sans cette option)", "lire"},
    {"--source", "carton|fichier", "ce que joue le carton, ou les notes du fichier Midi", "audio"},
    {"--programme", "1-128", "le programme General MIDI (20, orgue d'église, par défaut)", "audio"},
    {"--touche", "MM", "largeur de la touche qui lit le carton (sinon celle de l'instrument)",
     "audio"},
    {"--soundfont", "FICHIER.sf2", "la SoundFont du son WAV (sinon celle de Debian)", "audio"},
};
const std::size_t kOptionCount = std::size(kOptionHelp);

namespace {

// Compares whole words, so a command whose name lies inside another one's is not taken for it.
bool takes(const OptionHelp& o, std::string_view command) {
    std::istringstream words(o.commands);
    for (std::string w; words >> w;)
        if (w == command) return true;
    return false;
}

// Width in characters: the bytes of an accented letter count once.
std::size_t shown(const std::string& text) {
    std::size_t n = 0;
    // In UTF-8 the bytes after the first of a character have 10 as their top bits and are skipped:
    // "é" is C3 A9, and C3 alone counts.
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The text in a column of `width`; a longer one gets a line of its own, the column below it.
std::string padded(std::string text, std::size_t width) {
    const std::size_t n = shown(text);
    // A text of exactly width goes to a line of its own too. The blanks after the break are width
    // plus the 2 that callers put before the column: with 28, "--svg SORTIE" gets 16 blanks, and a
    // longer head is followed by 30 on the next line.
    if (n < width) return text.append(width - n, ' ');
    return text + "\n" + std::string(width + 2, ' ');
}

std::string synopsis(const CommandHelp& c) {
    return std::string("grivo-cli ") + c.name + " " + c.operand;
}

} // namespace

const CommandHelp* command_named(std::string_view name) {
    for (const CommandHelp& c : kCommandHelp)
        if (name == c.name) return &c;
    return nullptr;
}

const OptionHelp* option_of(std::string_view command, std::string_view option) {
    // Both must match, so for livre the --midi of audio is passed over.
    for (const OptionHelp& o : kOptionHelp)
        if (option == o.name && takes(o, command)) return &o;
    return nullptr;
}

std::string summary() {
    std::string out = "Utilisation : grivo-cli COMMANDE FICHIER.mid [OPTIONS]\n";
    // 30 just holds the longest synopsis, "grivo-cli listing FICHIER.mid" with 29 characters; one
    // more would push the description to the next line.
    for (const CommandHelp& c : kCommandHelp)
        out += "  " + padded(synopsis(c), 30) + "  " + c.does + "\n";
    out += "  " + padded("grivo-cli COMMANDE --help", 30) + "  les options d'une commande\n";
    return out;
}

std::string command_help(const CommandHelp& c) {
    std::string out = "Utilisation : " + synopsis(c);
    bool any = false;
    // A first pass, because the usage line comes before the list: listing and pistes have no
    // options and end after their description.
    for (const OptionHelp& o : kOptionHelp)
        any = any || takes(o, c.name);
    out += any ? " [OPTIONS]\n" : "\n";
    out += std::string("  ") + c.does + "\n";
    if (!any) return out;
    out += "Options :\n";
    for (const OptionHelp& o : kOptionHelp) {
        if (!takes(o, c.name)) continue;
        // A flag's value is nullptr, which must not be added to a string.
        const std::string head = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        out += "  " + padded(head, 28) + "  " + o.does + "\n";
    }
    return out;
}

} // namespace grivo::cli
