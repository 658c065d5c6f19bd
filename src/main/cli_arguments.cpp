/*
 * Turns the words after the program's name into a command to run, a request for help or a refusal
 * in French. parse_arguments takes the command from the first word, then walks the others, asking
 * the help table whether the command takes an option before take_flag or take_value stores it in
 * an Arguments. whole_command comes last, since a missing output or two options that clash show
 * once the words are all in. The first refusal ends the parse, and args is filled in the last
 * step.
 */
#include "cli_arguments.h"

#include "app/numbers.h"
#include "cli_help.h"
#include "score/conversion.h"
#include "score/tracks_and_channels.h"

namespace grivo::cli {

namespace {

Parsed refused(Parsed p, std::string why) {
    p.args.reset();
    p.refus = std::move(why);
    return p;
}

std::string incorrect(const std::string& option, const std::string& value, const char* wanted) {
    return "Valeur incorrecte pour " + option + " : " + value + " (" + wanted + ")";
}

// A whole number written in full ("+3" and "-12" too); false for anything else.
bool whole_number(const std::string& text, long long& out) {
    // One sign at most is cut off, and the minus is put back once the digits are read: "-12" goes
    // to digits_only as "12" and is then negated.
    std::string_view t = text;
    const bool negative = !t.empty() && t.front() == '-';
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    if (!digits_only(t, out, 9)) return false;
    out = negative ? -out : out;
    return true;
}

// A number in full with "." as its decimal point; false for anything else.
bool decimal(const std::string& text, double& out) {
    const ScannedNumber n = scan_number(text, {false, '.', false});
    if (!n.found() || n.length != text.size()) return false;
    out = n.value;
    return true;
}

// The option without a value `o` into `a`; false when it is none.
bool take_flag(const std::string& o, Arguments& a) {
    // The name picks the address of one member, so a single assignment serves every flag. A flag
    // added to the help table but not here gives false, and parse_arguments refuses it as unknown.
    bool* const flag = o == "--gabarit"           ? &a.gabarit
                       : o == "--sans-percussion" ? &a.sans_percussion
                       : o == "--replier"         ? &a.replier
                       : o == "--unissons"        ? &a.unissons
                       : o == "--separer"         ? &a.separer
                       : o == "--elargir-ponts"   ? &a.elargir
                       : o == "--auto"            ? &a.automatique
                                                  : nullptr;
    if (flag) *flag = true;
    return flag != nullptr;
}

// The value of option `o` into `a`; the refusal's text, "" when taken.
std::string take_value(const std::string& o, const std::string& v, Arguments& a) {
    // `number`, the whole of `v` or the part of it after "=", within lowest..highest.
    const auto whole_in = [&](const char* what, long long lowest, long long highest, int& out,
                              const std::string& number, const char* form = nullptr) {
        long long n = 0;
        const std::string range = "de " + std::to_string(lowest) + " à " + std::to_string(highest);
        // Text that is no number is answered with the whole of v, and with form when the caller
        // has a pattern to show. A number out of range is quoted alone: "200" gives "Transposition
        // hors limites : 200 (de -127 à 127)".
        if (!whole_number(number, n))
            return incorrect(o, v, form ? form : ("nombre entier " + range).c_str());
        if (n < lowest || n > highest)
            return std::string(what) + " hors limites : " + number + " (" + range + ")";
        out = static_cast<int>(n);
        return std::string();
    };
    const auto file = [&](std::optional<std::string>& out) -> std::string {
        if (v.empty()) return incorrect(o, "«»", "un nom de fichier");
        out = v;
        return {};
    };
    if (o == "--parametres") return file(a.parametres);
    if (o == "--svg") return file(a.svg);
    if (o == "--pdf") return file(a.pdf);
    if (o == "--dxf") return file(a.dxf);
    if (o == "--wav") return file(a.wav);
    if (o == "--midi") return file(a.midi_out);
    if (o == "--soundfont") return file(a.soundfont);
    if (o == "--sens") return a.sens = v, std::string();
    // Kept as typed: chosen_parts checks the list later, when the parts of the MIDI file are
    // known.
    if (o == "--pistes") return a.pistes = v, std::string();
    if (o == "--sans-pistes") return a.sans_pistes = v, std::string();
    if (o == "--transposition") {
        a.transposition_donnee = true;
        return whole_in("Transposition", -127, 127, a.transposition, v);
    }
    if (o == "--transposition-partie") {
        // "PISTE[:CANAL]=N": one part, its track named, and its semitones.
        const char* form = "PISTE[:CANAL]=DEMI-TONS, de -127 à 127";
        const std::size_t equals = v.rfind('=');
        std::vector<score::PartPattern> parts;
        // One part with its track is wanted: "1,2=3" names two parts and ":10=3" a channel without
        // a track, so both are refused. A missing '=' is tested first, before equals serves as a
        // length.
        if (equals == std::string::npos ||
            !score::motifs_de_parties(std::string_view(v).substr(0, equals), parts) ||
            parts.size() != 1 || !parts.front().track)
            return incorrect(o, v, form);
        std::pair<score::PartPattern, int> shift{parts.front(), 0};
        const std::string why =
            whole_in("Transposition", -127, 127, shift.second, v.substr(equals + 1), form);
        // Kept in the order given, as part_transpositions lets a later entry replace an earlier
        // one for the same part.
        if (why.empty()) a.transpositions_parties.push_back(shift);
        return why;
    }
    if (o == "--programme") {
        const std::string why = whole_in("Programme", 1, 128, a.programme, v);
        // The option counts from 1 and the field from 0: "20" is stored as 19. After a refusal the
        // default must not be shifted.
        if (why.empty()) a.programme -= 1;
        return why;
    }
    if (o == "--page") {
        score::PageFormat f{};
        if (!score::page_format_from(v, f)) return incorrect(o, v, "A4, A3 ou long");
        a.page = f;
        return {};
    }
    if (o == "--saignee") {
        double k = 0;
        // !(k >= 0) also refuses a value that is not a number, which k < 0 would let through.
        if (!score::locale_number(v, '.', k) || !(k >= 0) || k > 10)
            return incorrect(o, v, "de 0 à 10 mm");
        a.saignee = k;
        return {};
    }
    if (o == "--touche") {
        double k = 0;
        if (!decimal(v, k) || !(k >= 0)) return incorrect(o, v, "largeur en mm, 0 ou plus");
        a.touche_mm = k;
        return {};
    }
    if (o == "--longueur-max") {
        double k = 0;
        if (!decimal(v, k) || !(k > 0) || k > 1e6)
            return incorrect(o, v, "longueur en mm, plus de 0");
        a.longueur_max = k;
        return {};
    }
    if (o == "--source") {
        if (v != "carton" && v != "fichier") return incorrect(o, v, "carton ou fichier");
        a.from_file = v == "fichier";
        return {};
    }
    return "Option inconnue : " + o;
}

// What the options given together leave to say; "" when they make a command.
std::string whole_command(const Arguments& a) {
    // Judged before the test on midi, which stays empty for this command: parse_arguments puts its
    // file names in images.
    if (a.command == "lire") {
        if (a.images.empty()) return "Image manquante";
        return a.midi_out ? std::string() : std::string("Sortie manquante : --midi");
    }
    if (a.midi.empty()) return "Fichier Midi manquant";
    if (a.command == "audio" && !a.wav && !a.midi_out) return "Sortie manquante : --wav ou --midi";
    if (a.command == "livre" && !a.midi_out) return "Sortie manquante : --midi";
    if (a.command != "export") return {};
    const int outputs = (a.svg ? 1 : 0) + (a.pdf ? 1 : 0) + (a.dxf ? 1 : 0);
    if (outputs == 0) return "Sortie manquante : --svg, --pdf ou --dxf";
    if (outputs > 1) return "Une seule sortie à la fois : --svg, --pdf ou --dxf";
    // An SVG without --page counts as one strip, so --longueur-max passes with it and is refused
    // with --page A4. A PDF is refused whatever --page says, hence its own test below.
    const bool pages = !a.dxf && a.page && *a.page != score::PageFormat::Long;
    if (a.gabarit && (a.dxf || (a.page && *a.page == score::PageFormat::Long)))
        return "L'option --gabarit vaut pour des pages A4 ou A3, pas pour une bande de découpe";
    if (a.longueur_max && (pages || a.pdf))
        return "L'option --longueur-max vaut pour une bande de découpe (SVG ou DXF), pas pour "
               "des pages";
    return {};
}

} // namespace

Parsed parse_arguments(const std::vector<std::string>& args) {
    Parsed p;
    if (args.empty()) return refused(p, "Commande manquante");
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        p.help = true;
        return p;
    }
    if (!command_named(args[0])) return refused(p, "Commande inconnue : " + args[0]);
    p.command = args[0];
    // Help is looked for before any option is read, so "export --svg --help" shows the help
    // instead of taking --help for a file name.
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i] == "--help" || args[i] == "-h") {
            p.help = true;
            return p;
        }
    Arguments a;
    a.command = p.command;
    std::vector<std::string> given;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option's value does not come through here, as ++i below steps over it;
        // "--transposition -3" therefore works. A word with a single dash is taken for a file
        // name.
        if (arg.rfind("--", 0) != 0) {
            if (a.command == "lire") {
                a.images.push_back(arg);
                continue;
            }
            if (!a.midi.empty()) return refused(p, "Argument en trop : " + arg);
            a.midi = arg;
            continue;
        }
        const OptionHelp* o = option_of(p.command, arg);
        if (!o) return refused(p, "Option inconnue : " + arg);
        for (const std::string& g : given)
            if (g == arg && !o->repeatable) return refused(p, "Option donnée deux fois : " + arg);
        given.push_back(arg);
        if (!o->value) {
            if (!take_flag(arg, a)) return refused(p, "Option inconnue : " + arg);
            continue;
        }
        if (i + 1 >= args.size()) return refused(p, "Valeur manquante pour " + arg);
        const std::string why = take_value(arg, args[++i], a);
        if (!why.empty()) return refused(p, why);
    }
    const std::string why = whole_command(a);
    if (!why.empty()) return refused(p, why);
    p.args = std::move(a);
    return p;
}

} // namespace grivo::cli
