/*
 * Holds the fixed description of every setting and the default scale, and answers lookups by name
 * or by track number. The settings table is built once and shared by its readers; the scale lives
 * in two parallel arrays indexed by track. default_field_text joins both sources: it tries the
 * table first, then takes the name apart as a scale field. Every default is a text, as it would
 * stand in the field, with a point as decimal separator.
 */
#include "config/parameter_fields.h"

#include "app/numbers.h"

#include <array>
#include <utility>

namespace grivo::config {

namespace {
using K = FieldKind;

// Default scale of 29 tracks; later tracks default to "0".
constexpr std::array<const char*, 29> kNotes = {
    "57", "48", "50", "53", "55", "60", "62", "64", "65", "66", "67", "69", "70", "71", "72",
    "73", "74", "75", "76", "77", "78", "79", "80", "81", "82", "83", "84", "86", "68"};
// Entry i belongs to the same track as entry i of kNotes, so the two arrays must be reordered
// together. The values rise by 16 or 17 from one track to the next, while the notes follow no
// pitch order (57, 48, 50 ...).
constexpr std::array<const char*, 29> kPositions = {
    "25",  "42",  "58",  "75",  "91",  "108", "125", "141", "158", "175",
    "191", "208", "224", "241", "258", "274", "291", "308", "324", "341",
    "357", "374", "391", "407", "424", "441", "457", "474", "490"};

// Shared by both scales. Each array must keep its 29 initialisers: a missing one would be a null
// pointer, from which no std::string can be built.
std::string scale_text(const std::array<const char*, 29>& table, int track) {
    // Tracks count from 1 and the array from 0. This test keeps track - 1 from going below the
    // first entry, and the next one keeps it within the last: track 29 reads entry 28, track 30
    // gives "0".
    if (track < 1 || track > kTrackCount) return "";
    if (track > static_cast<int>(table.size())) return "0";
    return table[track - 1];
}
} // namespace

const std::vector<FieldInfo>& parameter_fields() {
    // Built on the first call and never changed afterwards, so references and pointers into it
    // stay valid until the program ends. The names are unique but the labels are not: "Pas moteur"
    // stands for both Text11 and PasmotY. Only Text14 and Text15 are marked as not stored, and
    // set_layout() has no line for them. That layout is a separate list: a row added here with
    // stored = true does not reach the file until the layout gets a line too.
    static const std::vector<FieldInfo> fields = {
        {"NBTouches", K::Integer, "Notes", "Nombre de notes de l'instrument", "29", true},
        {"Text11", K::Number, "Pas moteur",
         "Déplacement de la tête de peforation pour 1 pas moteur X", "0.21", true},
        {"Demipas", K::Option, "Demi-pas", "Activation du fonctionnement en mode demi-pas", "1",
         true},
        {"Text12", K::Number, "Talon",
         "Distance entre l'axe de la première note et le bord du carton", "6.3", true},
        {"Text13", K::Number, "Pas", "Distance entre les rangées de perforations", "4.2", true},
        {"Check6", K::Option, "Inverser",
         "Inverse l'ordre des notes pour perforation par le dessous", "0", true},
        {"vitesse", K::Number, "Vitesse", "Vitesse d'avancement du carton", "60", true},
        {"Poincon", K::Number, "Poinçon",
         "Dimension du poinçon dans le sens de l'avancement du carton", "3", true},
        {"PasmotY", K::Number, "Pas moteur", "Avance du carton pour 1 pas moteur Y", "0.083", true},
        {"NbpasY", K::Integer, "Précision", "Nombre de pas moteur par pas de perforation", "10",
         true},
        {"Dist_cartons", K::Number, "Distance entre cartons",
         "Avance du carton entre la perforation de 2 fichiers successifs", "300", true},
        {"PontY", K::Integer, "", "Paramètre de définition des ponts", "0", true},
        {"Text17", K::Number, "Seuil", "Longueur de note maximale sans pont", "6", true},
        {"Check5", K::Option, "Vérif notes",
         "Vérification de la présence  des notes du fichier dans la gamme de l'instrument", "0",
         true},
        {"Check3", K::Option, "Do Ré mi", "Mode d'affichage des notes", "1", true},
        {"Check4", K::Option, "Mécanique",
         "Activation de la prise en compte du doigt en lecture mécanique", "0", true},
        {"Text16", K::Number, "Doigt ", "Longueur du doigt en lecture mécanique", "1.2", true},
        {"VitesseX", K::Integer, "Vitesse X", "Durée d'un pas X en microsecondes", "5000", true},
        {"VitesseY", K::Integer, "Vitesse Y", "Durée d'un pas Y en microsecondes", "7500", true},
        {"TempoZ", K::Integer, "Impulsion Z", "Durée de l'impulsion de commande", "2", true},
        {"MaxZ", K::Integer, "Délai Z", "Délai après l'impulsion", "12", true},
        {"Text_origineX", K::Integer, "Pas X origine",
         "Nombre de pas du moteur X entre le point d'origine et le bord du carton", "220", true},
        {"nb_PasX", K::Integer, "Nb Pas X", "Nbre de pas en X si commande X activée", "200", true},
        {"nb_PasY", K::Integer, "Nb Pas Y", "Nbre de pas en Y si commande Y activée", "200", true},
        {"Check2", K::Option, "Cycle auto", "Cycle de perforation automatique ou fixe", "1", true},
        {"valid_pwm", K::Option, "PWM sur moteur X", "Impulsions hachées sur le moteur X", "0",
         true},
        {"dcycle_pwm", K::Integer, "Rap. cyclique(% off)",
         "Pourcentage de la durée d'une impulsion à zéro", "20", true},
        {"Check1", K::Option, "Compat. Tamsel", "Activation du mode de fonctionnement à 2 capteurs",
         "0", true},
        {"AdressePort", K::Integer, "Numéro du port COM", "Adresse du port", "10", true},
        {"Text14", K::Number, "Mini", "Longueur minimale de pont", "1.00", false},
        {"Text15", K::Number, "Maxi", "Longueur maximale de pont", "1.50", false},
        // Kept in the file for its layout; they drive nothing else.
        {"Text3", K::Number, "", "", "3", true},
        {"Text5", K::Number, "", "", "2", true},
        {"Text6", K::Number, "", "", "250", true},
        {"ReferenceX", K::Number, "", "Décalage butée carton", "-10", true},
    };
    return fields;
}

const FieldInfo* find_field(std::string_view name) {
    // The comparison is exact, including letter case: "vitesse" is found, "Vitesse" is not. Scale
    // fields and reserve_param are not in the table and give nullptr.
    for (const auto& f : parameter_fields())
        if (name == f.name) return &f;
    return nullptr;
}

std::string default_note(int track) {
    return scale_text(kNotes, track);
}

std::string default_position(int track) {
    return scale_text(kPositions, track);
}

std::string default_field_text(std::string_view name) {
    if (const FieldInfo* info = find_field(name)) return info->defaultText;
    // The prefix and the array are paired so that one loop body serves both kinds of scale field.
    for (auto [prefix, table] : {std::pair{std::string_view("Note("), &kNotes},
                                 std::pair{std::string_view("Position("), &kPositions}}) {
        // Both prefixes end in "(", so a name that also ends in ")" is longer than its prefix, and
        // the length computed below cannot go under zero.
        if (!name.starts_with(prefix) || !name.ends_with(")")) continue;
        long long track = 0;
        // For "Note(7)" this is one character at index 5, "7", which gives "62"; "Position(12)"
        // gives "208".
        const std::string_view number = name.substr(prefix.size(), name.size() - prefix.size() - 1);
        // A number outside 1..63 also ends here, with the "" of scale_text.
        if (digits_only(number, track, 2)) return scale_text(*table, static_cast<int>(track));
    }
    return "";
}

} // namespace grivo::config
